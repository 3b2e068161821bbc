// Verification of minisign signatures with libsodium: the public key as the
// two-line key file, the signature as the four-line signature file. Both the
// original ("Ed", the signature covers the file) and the prehashed ("ED", it
// covers the file's BLAKE2b-512 digest) forms are accepted; the global
// signature must cover the signature and the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace dw::shell {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};
};

// A key from the text of a minisign public-key file (an optional untrusted
// comment line, then the key line) or from the key line alone.
Result<MinisignKey> parse_minisign_key(std::string_view key_file_text);
// A key from the base64 form of the key file, as configured.
Result<MinisignKey> parse_minisign_key_base64(std::string_view base64_text);

// Checks the signature file text against the file at path. Ok gives the
// trusted comment. The file is read in pieces, except for an "Ed" signature,
// which signs the whole file at once and reads it through a mapping.
Result<std::string> verify_minisign_file(const MinisignKey& key, std::string_view signature_file_text,
                                         const std::filesystem::path& path);

// Decodes standard base64 (with padding); nothing else is admitted.
Result<std::string> decode_base64(std::string_view text);

}  // namespace dw::shell

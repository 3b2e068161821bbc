// Passwords, session tokens and e-mail codes. Nothing secret is stored as
// given: passwords keep only libsodium's salted Argon2id string, tokens and
// codes only their BLAKE2b digest.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace dws {

// Must run once before anything else here; false when libsodium cannot start.
bool secrets_init();

// Work factors of the password hash. Tests use the cheapest libsodium allows.
struct HashCost {
  unsigned long long ops;
  std::size_t mem;
};
HashCost interactive_hash_cost();
HashCost minimal_hash_cost();

dw::Result<std::string> hash_password(std::string_view password, HashCost cost);
bool password_matches(const std::string& stored_hash, std::string_view password);

// 32 random bytes, URL-safe base64 without padding.
std::string new_token();
// Six decimal digits, uniformly drawn.
std::string new_code();
// 16 random bytes as lower-case hex; used for row ids that appear in URLs.
std::string new_id();
// Lower-case hex of the 32-byte BLAKE2b digest.
std::string digest_hex(std::string_view secret);
// Constant-time comparison of two digests of equal length.
bool same_digest(std::string_view a, std::string_view b);

}  // namespace dws

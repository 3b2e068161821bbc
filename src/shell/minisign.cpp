/*
 * Checks update packages against minisign signatures using libsodium. A key file, or its base64
 * form, is parsed into an eight-byte key id and a 32-byte Ed25519 public key. verify_minisign_file
 * checks the signature file's four-line layout and key id, then verifies the global signature over
 * the file signature plus the trusted comment. Only after that does it verify the package itself,
 * hashed in a stream for "ED" or memory-mapped whole for "Ed", and on success it returns the
 * trusted comment.
 */
#include "shell/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace dw::shell {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

bool init_sodium() {
  // The function-local static runs sodium_init once, on the first call, and every later call
  // reuses its result.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The lines of a text, without their line breaks ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Only a '\r' directly before the break is dropped, so "a\r\nb" gives "a" and "b". A last line
    // without a break is kept, and an empty text yields no lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// Closes the descriptor on destruction when it is not negative, so every early return in the
// verifiers releases it.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Status verify_prehashed(const unsigned char* sig, const unsigned char* pk, const std::filesystem::path& path) {
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return err("cannot read the downloaded package: " + std::string(std::strerror(errno)));
  crypto_generichash_state state;
  // The package is read in 64 KiB blocks into a 64-byte generic-hash digest, and the detached
  // signature covers that digest, not the file.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.data(), buf.size());
    // A read interrupted by a signal is retried instead of failing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err("cannot read the downloaded package: " + std::string(std::strerror(errno)));
    if (n == 0) break;
    crypto_generichash_update(&state, buf.data(), static_cast<unsigned long long>(n));
  }
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, digest, sizeof digest);
  if (crypto_sign_verify_detached(sig, digest, sizeof digest, pk) != 0)
    return err("the signature of the update package does not verify");
  return {};
}

Status verify_whole(const unsigned char* sig, const unsigned char* pk, const std::filesystem::path& path) {
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
    return err("cannot read the downloaded package: " + std::string(std::strerror(errno)));
  const auto size = static_cast<std::size_t>(st.st_size);
  // An empty file is not mapped, and the signature is then checked over zero bytes.
  void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0) : nullptr;
  if (size && map == MAP_FAILED) return err("cannot read the downloaded package: " + std::string(std::strerror(errno)));
  const int rc = crypto_sign_verify_detached(sig, static_cast<const unsigned char*>(map), size, pk);
  if (size) ::munmap(map, size);
  if (rc != 0) return err("the signature of the update package does not verify");
  return {};
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!init_sodium()) return err("the signature library cannot start");
  // The buffer allows three bytes per four characters plus slack, so 56 characters give 45 bytes.
  // The end check refuses any text the decoder stopped short of, such as one with a stray
  // character.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return err("not valid base64");
  out.resize(len);
  return out;
}

Result<MinisignKey> parse_minisign_key(std::string_view key_file_text) {
  auto lines = lines_of(key_file_text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Trailing blank lines are dropped and the untrusted comment line is optional, so a two-line key
  // file and a bare base64 line are both accepted.
  if (lines.size() == 2 && lines[0].substr(0, kUntrusted.size()) == kUntrusted) lines.erase(lines.begin());
  if (lines.size() != 1) return err("the update public key is not a minisign public key");
  auto raw = decode_base64(lines[0]);
  // The 42 bytes are the "Ed" tag, an 8-byte key id at offset 2 and a 32-byte public key at offset
  // 10.
  if (!raw.ok() || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return err("the update public key is not a minisign public key");
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

Result<MinisignKey> parse_minisign_key_base64(std::string_view base64_text) {
  // The configured form is base64 of the whole key file, so it is decoded back to that text and
  // parsed like the file.
  auto text = decode_base64(base64_text);
  if (!text.ok()) return err("the update public key is not a minisign public key");
  return parse_minisign_key(*text);
}

Result<std::string> verify_minisign_file(const MinisignKey& key, std::string_view signature_file_text,
                                         const std::filesystem::path& path) {
  if (!init_sodium()) return err("the signature library cannot start");
  auto lines = lines_of(signature_file_text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted)
    return err("the update signature is not a minisign signature");
  auto sig = decode_base64(lines[1]);
  // The 74 bytes are a 2-byte algorithm tag, the 8-byte key id compared with the configured key,
  // and a 64-byte signature at offset 10.
  if (!sig.ok() || sig->size() != 74) return err("the update signature is not a minisign signature");
  const std::string_view algorithm(sig->data(), 2);
  if (algorithm != "Ed" && algorithm != "ED") return err("the update signature uses an unknown algorithm");
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
    return err("the update was signed with another key than the configured one");
  auto global = decode_base64(lines[3]);
  if (!global.ok() || global->size() != crypto_sign_BYTES)
    return err("the update signature is not a minisign signature");

  const auto* detached = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  const std::string_view trusted = lines[2].substr(kTrusted.size());
  // The global signature covers the file's signature and the trusted comment,
  // so neither can be swapped for another.
  std::string covered(sig->data() + 10, crypto_sign_BYTES);
  covered.append(trusted);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(covered.data()), covered.size(),
                                  key.public_key.data()) != 0)
    return err("the trusted comment of the update signature does not verify");

  // "ED" signs the package's hash and "Ed" signs its bytes directly. The package is read only
  // after the trusted comment has verified.
  Status checked = algorithm == "ED" ? verify_prehashed(detached, key.public_key.data(), path)
                                     : verify_whole(detached, key.public_key.data(), path);
  if (!checked.ok()) return std::move(checked).take_error();
  return std::string(trusted);
}

}  // namespace dw::shell

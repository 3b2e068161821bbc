/*
 * Wraps libsodium to hash and check passwords, draw random tokens, codes and ids, and turn a
 * secret into a hex digest that is compared in constant time. secrets_init has to succeed before
 * any other function here is called, since all of them use libsodium's random source or hashes.
 */
#include "secrets.h"

#include <sodium.h>

#include <cstdio>

namespace dws {

bool secrets_init() { return sodium_init() >= 0; }

HashCost interactive_hash_cost() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost minimal_hash_cost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

dw::Result<std::string> hash_password(std::string_view password, HashCost cost) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cost.ops, cost.mem) != 0) {
    return dw::err("password hashing ran out of memory");
  }
  return std::string(out);
}

bool password_matches(const std::string& stored_hash, std::string_view password) {
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

std::string new_token() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  // The encoded length counts the terminating NUL, so 32 bytes give 43 characters plus one.
  char out[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return std::string(out);
}

std::string new_code() {
  char out[8];
  // randombytes_uniform draws 0 to 999999 without modulo bias; %06u pads, so 42 becomes "000042",
  // and six digits plus NUL fit in 8.
  std::snprintf(out, sizeof out, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  return std::string(out);
}

std::string new_id() {
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  // Two hex digits per byte plus the NUL: 33 characters for 16 bytes.
  char out[sizeof raw * 2 + 1];
  sodium_bin2hex(out, sizeof out, raw, sizeof raw);
  return std::string(out);
}

std::string digest_hex(std::string_view secret) {
  unsigned char raw[crypto_generichash_BYTES];
  crypto_generichash(raw, sizeof raw, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     nullptr, 0);
  char out[sizeof raw * 2 + 1];
  sodium_bin2hex(out, sizeof out, raw, sizeof raw);
  return std::string(out);
}

bool same_digest(std::string_view a, std::string_view b) {
  // Lengths are checked first because sodium_memcmp compares a fixed count; unequal lengths are
  // false with nothing read.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace dws

/*
 * Validates and repairs UTF-8 bytes: utf8_sequence judges one sequence by its lead byte and each
 * continuation byte's allowed range, and both scanners skip ASCII and call it on every other byte.
 */
#include "core/utf8.h"

namespace dw {

// Expects text[i] >= 0x80. A result of -k means the first k bytes are the longest valid start: E4
// B8 C0 gives -2, so C0 is checked next.
std::ptrdiff_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // E0 needs A0 or above to rule out overlong forms, and ED stops at 9F to rule out surrogates.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // Text that ends mid-sequence counts the bytes present as one subpart.
    if (i + k >= text.size()) return -static_cast<std::ptrdiff_t>(k);
    const auto c = static_cast<unsigned char>(text[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return -static_cast<std::ptrdiff_t>(k);
  }
  return static_cast<std::ptrdiff_t>(need + 1);
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) continue;
    const std::ptrdiff_t n = utf8_sequence(text, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n) - 1;
  }
  return true;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) continue;
    const std::ptrdiff_t n = utf8_sequence(text, i);
    if (n > 0) {
      i += static_cast<std::size_t>(n) - 1;
      continue;
    }
    // Plus two, because each one-byte subpart grows to three replacement bytes.
    if (out.empty()) out.reserve(text.size() + 2);
    out.append(text.data() + plain, i - plain);
    out += "\xEF\xBF\xBD";
    i += static_cast<std::size_t>(-n) - 1;
    plain = i + 1;
  }
  // Nothing was replaced, so the input comes back as one copy.
  if (plain == 0) return std::string(text);
  out.append(text.data() + plain, text.size() - plain);
  return out;
}

}  // namespace dw

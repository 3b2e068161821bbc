// Small Unicode text operations over UTF-8 (ICU underneath): full lower-case
// mapping, white-space trimming and code-point classification. Invalid UTF-8
// is read as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace dw::text {

// Full Unicode lower-case mapping (locale independent).
std::string to_lower(std::string_view s);
// Removes Unicode white space at both ends.
std::string trim(std::string_view s);
// Calls fn(code point, its UTF-8 bytes) for every code point of s.
template <class F>
void for_each_code_point(std::string_view s, F&& fn);
// True for a code point with the Unicode letter or number property.
bool is_alnum(char32_t cp);
bool is_space(char32_t cp);
// Decodes one code point at s[i], advancing i; U+FFFD for a bad sequence.
char32_t next_code_point(std::string_view s, std::size_t& i);

template <class F>
void for_each_code_point(std::string_view s, F&& fn) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    char32_t cp = next_code_point(s, i);
    fn(cp, s.substr(start, i - start));
  }
}

}  // namespace dw::text

#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dw {
namespace {

// The edges of every row of Unicode's table of well-formed byte sequences:
// the lowest and highest sequence of each row are kept, and a byte one step
// outside a row's range is mended, each maximal subpart (the longest start of
// a well-formed sequence) as one U+FFFD.
TEST(Utf8, KeepsTheEdgesOfEveryWellFormedRangeAndMendsOneStepOutside) {
  const std::string r = "\xEF\xBF\xBD";
  const char* kept[] = {
      "\x7F",
      "\xC2\x80",         "\xDF\xBF",          // U+0080..U+07FF
      "\xE0\xA0\x80",     "\xE0\xBF\xBF",      // U+0800..U+0FFF
      "\xE1\x80\x80",     "\xEC\xBF\xBF",      // U+1000..U+CFFF
      "\xED\x80\x80",     "\xED\x9F\xBF",      // U+D000..U+D7FF
      "\xEE\x80\x80",     "\xEF\xBF\xBF",      // U+E000..U+FFFF
      "\xF0\x90\x80\x80", "\xF0\xBF\xBF\xBF",  // U+10000..U+3FFFF
      "\xF1\x80\x80\x80", "\xF3\xBF\xBF\xBF",  // U+40000..U+FFFFF
      "\xF4\x80\x80\x80", "\xF4\x8F\xBF\xBF",  // U+100000..U+10FFFF
  };
  for (const char* k : kept) {
    const std::string text = std::string("a") + k + "z";
    EXPECT_TRUE(is_valid_utf8(text)) << testing::PrintToString(text);
    EXPECT_EQ(valid_utf8(text), text) << testing::PrintToString(text);
  }
  struct Case {
    std::string in, out;
  } mended[] = {
      {"\x80", r},                                   // a continuation byte alone
      {"\xC1\xBF", r + r},                           // below C2: overlong
      {"\xC2\x7F", r + "\x7F"},                      // second byte below 80
      {"\xDF\xC0", r + r},                           // second byte above BF
      {"\xE0\x9F\xBF", r + r + r},                   // E0 needs A0 or above
      {"\xE0\xC0\x80", r + r + r},                   //
      {"\xE1\x7F\x80", r + "\x7F" + r},              //
      {"\xE4\xB8\xC0", r + r},                       // a third byte above BF
      {"\xE4\xB8\x7F", r + "\x7F"},                  // a third byte below 80
      {"\xED\xA0\x80", r + r + r},                   // ED stops at 9F: surrogates
      {"\xEF\xC0\x80", r + r + r},                   //
      {"\xF0\x8F\xBF\xBF", r + r + r + r},           // F0 needs 90 or above
      {"\xF0\xC0\x80\x80", r + r + r + r},           //
      {"\xF0\x90\xC0\x80", r + r + r},               // a third byte above BF
      {"\xF0\x90\x80\xC0", r + r},                   // a fourth byte above BF
      {"\xF1\x80\x80\x7F", r + "\x7F"},              // a fourth byte below 80
      {"\xF3\xC0\x80\x80", r + r + r + r},           //
      {"\xF4\x90\x80\x80", r + r + r + r},           // F4 stops at 8F: past U+10FFFF
      {"\xF5\x80\x80\x80", r + r + r + r},           // no lead byte above F4
      {"\xF4\x8F\xBF", r},                           // cut at the end
  };
  for (const auto& c : mended) {
    const std::string text = "a" + c.in + "z";
    EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
    EXPECT_EQ(valid_utf8(text), "a" + c.out + "z") << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace dw

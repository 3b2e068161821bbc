#include "core/json.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/utf8.h"

namespace dw {
namespace {

TEST(JsonNumbers, ShortestFormWithFractionOrExponent) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},   {1.0, "1.0"},         {0.75, "0.75"},    {-0.5, "-0.5"},      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"}, {1e21, "1e21"},   {123456.789, "123456.789"}, {1e-5, "0.00001"},
      {9999999999999998.0, "9999999999999998.0"}, {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-0.0, "-0.0"}, {1e-6, "1e-6"}, {0.1, "0.1"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e308"},
      {-1234.5e-10, "-1.2345e-7"}, {1e15, "1000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f64(c.v), c.text) << c.v;
}

TEST(JsonText, EscapesOnlyWhatIsNeeded) {
  std::string out;
  append_json_string(out, "a\"b\\c\td\x01/\x7f中");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\td\\u0001/\x7f中\"");
  out.clear();
  append_json_string(out, "\b\f\n\r\x1f plain \"");
  EXPECT_EQ(out, "\"\\b\\f\\n\\r\\u001f plain \\\"\"");
}

// Bytes that are not UTF-8 (a parser's quote of a cut character, a file
// name) never reach a reader: each ill-formed part is one U+FFFD, counted as
// a browser's decoder counts it, and well-formed text stays as it is.
TEST(JsonText, WritesEveryIllFormedPartAsAReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"last read: '\xC3'", "last read: '" + r + "'"},        // a lone first byte at the end
      {"[1,2,\xC3", "[1,2," + r},                             //
      {"\xE4\xB8x", r + "x"},                                 // a cut three-byte character
      {"\xF0\x9F\x98", r},                                    // a cut emoji
      {"\xED\xA0\x80", r + r + r},                            // an encoded surrogate
      {"\xC0\xAF", r + r},                                    // an overlong form
      {"\xFF\x80 a", r + r + " a"},                           //
      {"\xE0\x9F\x80", r + r + r},                            // overlong three-byte
      {"\xF4\x90\x80\x80", r + r + r + r},                    // past U+10FFFF
      {"é中😀\xF4\x8F\xBF\xBF", "é中😀\xF4\x8F\xBF\xBF"},     // well formed, kept
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, "\"" + c.out + "\"") << c.in;
    auto back = parse_json(out);
    ASSERT_TRUE(back.ok()) << back.error();
    // Text mended where it enters is the same text the writer would send.
    EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
  // Keys, and whole answers, go through the same writer.
  Json v = Json::object({{"k\xC3", Json::array({std::string("\xE9t\xE9")})}});
  EXPECT_EQ(to_compact(v), "{\"k" + r + "\":[\"" + r + "t" + r + "\"]}");
}

TEST(JsonParse, KeepingTheLastOfRepeatedKeys) {
  auto v = parse_json(R"({"a":1,"b":{"x":1,"x":[{"y":1,"y":2}]},"a":3,"c":null})");
  ASSERT_TRUE(v.ok());
  keep_last_members(*v);
  EXPECT_EQ(to_compact(*v), R"({"a":3,"b":{"x":[{"y":2}]},"c":null})");
  // A large object, through its index.
  std::string big = "{";
  for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
  big.back() = '}';
  auto w = parse_json(big);
  ASSERT_TRUE(w.ok());
  keep_last_members(*w);
  ASSERT_EQ(w->size(), 25u);
  EXPECT_EQ((*w)["k0"], 25);
  EXPECT_EQ((*w)["k14"], 39);
  EXPECT_EQ((*w)["k15"], 15);
  EXPECT_EQ(w->begin().key(), "k0");
}

TEST(JsonParse, KeepsRepeatedKeysAndNumberKinds) {
  auto v = parse_json(R"( {"a":1,"a":2,"b":-1,"c":1.0} )");
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_EQ(v->size(), 4u);
  EXPECT_TRUE(find_member(*v, "b")->is_number_integer());
  EXPECT_TRUE(find_member(*v, "a")->is_number_unsigned());
  EXPECT_TRUE(find_member(*v, "c")->is_number_float());
  EXPECT_EQ(find_member(*v, "a")->get<int>(), 1);
  EXPECT_FALSE(parse_json("{} x").ok());
  EXPECT_FALSE(parse_json(std::string(200, '[') + std::string(200, ']')).ok());
}

TEST(JsonWrite, CompactAndPretty) {
  auto v = parse_json(R"({"a":[1,{"b":null}],"c":{},"d":[]})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(to_compact(*v), R"({"a":[1,{"b":null}],"c":{},"d":[]})");
  EXPECT_EQ(to_pretty(*v), "{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": {},\n  \"d\": []\n}");
}

TEST(JsonWrite, RawFragmentsAreCopiedVerbatimAndOtherBinaryIsNull) {
  Json v = Json::array({raw_json(R"({"x":[1,2]})"), Json::object({{"k", raw_json("\"s\"")}})});
  EXPECT_EQ(to_compact(v), R"([{"x":[1,2]},{"k":"s"}])");
  EXPECT_EQ(to_pretty(Json::object({{"k", raw_json("[1]")}})), "{\n  \"k\": [1]\n}");
  EXPECT_EQ(to_compact(Json::binary({1, 2})), "null");
}

}  // namespace
}  // namespace dw

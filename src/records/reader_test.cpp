/*
 * Checks the readers' refusal texts word for word, the range edges of the integer readers, how
 * floats and strings are named, the 100-character cut, and the enum readers from records/enums.h.
 * The table-driven tests parse JSON text and compare the output of failure(), so a value that is
 * wrongly accepted shows up as "<accepted>" against the expected message. Each case streams its
 * JSON text on a mismatch to identify which case failed.
 */
#include "records/reader.h"

#include <gtest/gtest.h>

#include "records/enums.h"

namespace dw {
namespace {

// A parse failure marks the test as failed and returns a null Json, so the remaining checks still
// run.
Json parse(const char* text) {
  auto r = parse_json(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error();
  return r.ok() ? *r : Json();
}

template <class T>
std::string failure(const Result<T>& r) {
  // The "<accepted>" marker makes a missing refusal visible in the EXPECT_EQ output.
  return r.ok() ? std::string("<accepted>") : r.error();
}

// Covers both refusal kinds. 1e3 is a float token and is named `1000.0`. 2147483648 arrives as an
// unsigned token above the i32 maximum, so it is an invalid value. "2024-05-01" passes the type
// check and fails only in the RFC 3339 parser.
TEST(ValueReaders, MessagesNameTheFoundValueAndTheWidth) {
  struct Case {
    const char* json;
    std::string (*read)(const Json&);
    const char* message;
  } cases[] = {
      {"5", [](const Json& v) { return failure(read_text(v)); }, "invalid type: integer `5`, expected a string"},
      {"-5", [](const Json& v) { return failure(read_text(v)); }, "invalid type: integer `-5`, expected a string"},
      {"null", [](const Json& v) { return failure(read_text(v)); }, "invalid type: null, expected a string"},
      {"[1]", [](const Json& v) { return failure(read_text(v)); }, "invalid type: sequence, expected a string"},
      {"{}", [](const Json& v) { return failure(read_bool(v)); }, "invalid type: map, expected a boolean"},
      {"\"yes\"", [](const Json& v) { return failure(read_bool(v)); }, "invalid type: string \"yes\", expected a boolean"},
      {"true", [](const Json& v) { return failure(read_f64(v)); }, "invalid type: boolean `true`, expected f64"},
      {"2.5", [](const Json& v) { return failure(read_usize(v)); }, "invalid type: floating point `2.5`, expected usize"},
      {"1000.0", [](const Json& v) { return failure(read_i32(v)); }, "invalid type: floating point `1000.0`, expected i32"},
      {"1e3", [](const Json& v) { return failure(read_i64(v)); }, "invalid type: floating point `1000.0`, expected i64"},
      {"-1", [](const Json& v) { return failure(read_usize(v)); }, "invalid value: integer `-1`, expected usize"},
      {"-1", [](const Json& v) { return failure(read_u64(v)); }, "invalid value: integer `-1`, expected u64"},
      {"4294967296", [](const Json& v) { return failure(read_u32(v)); }, "invalid value: integer `4294967296`, expected u32"},
      {"2147483648", [](const Json& v) { return failure(read_i32(v)); }, "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", [](const Json& v) { return failure(read_i32(v)); }, "invalid value: integer `-2147483649`, expected i32"},
      {"9223372036854775808", [](const Json& v) { return failure(read_i64(v)); },
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"7", [](const Json& v) { return failure(read_timestamp(v)); },
       "invalid type: integer `7`, expected an RFC 3339 formatted date and time string"},
      {"\"2024-05-01\"", [](const Json& v) { return failure(read_timestamp(v)); }, "premature end of input"},
      {"[\"a\",1]", [](const Json& v) { return failure(read_text_list(v)); }, "invalid type: integer `1`, expected a string"},
      {"\"a\"", [](const Json& v) { return failure(read_text_list(v)); }, "invalid type: string \"a\", expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(parse(c.json)), c.message) << c.json;
}

TEST(ValueReaders, AcceptInRangeValues) {
  // Exact range edges must still be accepted: INT32_MIN for i32 and UINT64_MAX for u64.
  EXPECT_EQ(*read_i32(parse("-2147483648")), INT32_MIN);
  EXPECT_EQ(*read_u64(parse("18446744073709551615")), UINT64_MAX);
  // An integer token is accepted where an f64 is expected.
  EXPECT_EQ(*read_f64(parse("3")), 3.0);
  EXPECT_EQ(*read_opt_text(parse("null")), std::nullopt);
  EXPECT_EQ(*read_opt_text(parse("\"x\"")), "x");
}

TEST(ValueDescriptions, FloatsAndTextsAsTheMessagesShowThem) {
  struct Case {
    double v;
    const char* text;
  } floats[] = {{1000.0, "1000.0"}, {2.5, "2.5"}, {-0.5, "-0.5"}, {1e21, "1000000000000000000000.0"},
                {1.5e-7, "0.00000015"}, {0.0, "0.0"}};
  // 1e21 shows zero padding: digits "1" with exponent 21 give 22 integer digits and then ".0".
  for (const auto& c : floats) EXPECT_EQ(describe_f64(c.v), c.text);
  EXPECT_EQ(describe_json(Json("a\"b\\c\n\x01中")), "string \"a\\\"b\\\\c\\n\\u{1}中\"");
}

TEST(ValueDescriptions, AHugeTextIsQuotedByItsFirstHundredCharacters) {
  const std::string hundred = std::string(98, 'x') + "中文";  // 100 characters, 104 bytes
  // Exactly 100 characters are returned unchanged; one more character triggers the cut with "…".
  EXPECT_EQ(quoted_part(hundred), hundred);
  EXPECT_EQ(quoted_part(hundred + "字"), hundred + "…");
  // One mebibyte of extra text still yields a message carrying only the first 100 characters.
  const std::string huge = hundred + std::string(1 << 20, 'y');
  EXPECT_EQ(describe_json(Json(huge)), "string \"" + hundred + "…\"");
  EXPECT_EQ(failure(read_i64(Json(huge))), "invalid type: string \"" + hundred + "…\", expected i64");
  // The enum reader's "unknown variant" text applies the same cut.
  EXPECT_EQ(failure(read_enum<MatchType>(Json(huge))),
            "unknown variant `" + hundred + "…`, expected one of `process`, `domain`, `title`");
}

// An enum is read from a plain string or from a single-key map whose value is null. Names are
// case-sensitive, and any other shape is refused with the message shown.
TEST(EnumReader, FormsAndRefusals) {
  struct Case {
    const char* json;
    const char* message;  // nullptr: reads as domain
  } cases[] = {
      {"\"domain\"", nullptr},
      {"{\"domain\":null}", nullptr},
      {"\"Domain\"", "unknown variant `Domain`, expected one of `process`, `domain`, `title`"},
      {"{\"url\":null}", "unknown variant `url`, expected one of `process`, `domain`, `title`"},
      {"{\"domain\":1}", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"{\"domain\":null,\"title\":null}", "invalid value: map, expected map with a single key"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {"[\"domain\"]", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    auto r = read_enum<MatchType>(parse(c.json));
    if (c.message) {
      EXPECT_EQ(failure(r), c.message) << c.json;
    } else {
      ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
      EXPECT_EQ(*r, MatchType::domain);
    }
  }
}

// Stored texts never refuse: an unknown name falls back to a per-enumeration default, which is
// process for MatchType, daily_focus for GoalType and beginner for AchievementCategory.
TEST(EnumStoredText, FallbacksPerEnumeration) {
  EXPECT_EQ(stored_enum_from_json_name<MatchType>("title"), MatchType::title);
  EXPECT_EQ(stored_enum_from_json_name<MatchType>("url"), MatchType::process);
  EXPECT_EQ(stored_enum_from_json_name<MatchType>("Domain"), MatchType::process);
  // from_json_name resolves the JSON escape, but by_name below compares the raw text and so falls
  // back.
  EXPECT_EQ(stored_enum_from_json_name<MatchType>("dom\\u0061in"), MatchType::domain);  // the text is JSON inside quotes
  // Text left over after the closing quote makes the name unmatched, so the value falls back.
  EXPECT_EQ(stored_enum_from_json_name<MatchType>("domain\" "), MatchType::process);
  EXPECT_EQ(stored_enum_by_name<MatchType>("dom\\u0061in"), MatchType::process);
  EXPECT_EQ(stored_enum_by_name<GoalType>("efficiency"), GoalType::efficiency);
  EXPECT_EQ(stored_enum_by_name<GoalType>("weekly"), GoalType::daily_focus);
  EXPECT_EQ(stored_enum_by_name<PointSource>(""), PointSource::check_in);
  EXPECT_EQ(stored_enum_by_name<ConditionType>("first_time"), ConditionType::first_time);
  EXPECT_EQ(stored_enum_by_name<AchievementCategory>("legend"), AchievementCategory::beginner);
  // Check-in tiers have no fallback: an unknown or absent text gives nullopt.
  EXPECT_EQ(parse_check_in_tier("perfect"), CheckInTier::perfect);
  EXPECT_EQ(parse_check_in_tier("gold"), std::nullopt);
  EXPECT_EQ(parse_check_in_tier(std::nullopt), std::nullopt);
  // An enum is written as its snake_case name in a JSON string.
  EXPECT_EQ(to_compact(enum_to_json(PointSource::streak_bonus)), "\"streak_bonus\"");
}

}  // namespace
}  // namespace dw

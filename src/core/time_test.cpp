/*
 * Checks the time functions against fixed examples: the fraction widths and both suffixes of
 * written instants, the leap-second form, accepted and refused RFC 3339 texts with their exact
 * messages, round trips, date parsing, and local dates and day bounds under several named zones.
 * The LocalZone fixture switches the process zone through TZ and tzset and restores it afterwards,
 * because the local functions read that process-wide state.
 */
#include "core/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace dw {
namespace {

using namespace std::chrono;
using namespace date::literals;

// An instant built from a UTC calendar day plus an offset from that day's midnight.
Timestamp at(date::sys_days day, nanoseconds since_midnight) { return Timestamp{day} + since_midnight; }

TEST(TimestampText, FractionOnlyWhenNonzeroInGroupsOfThree) {
  const auto base = at(2024_y / 5 / 1, hours{8});
  // Each case adds its offset to 08:00 UTC. The expected text has the shortest of 3, 6 or 9
  // fraction digits that holds the value, and no fraction at all for zero.
  struct Case {
    nanoseconds past;
    const char* json;
  } cases[] = {
      {nanoseconds{0}, "2024-05-01T08:00:00Z"},
      {milliseconds{123}, "2024-05-01T08:00:00.123Z"},
      {microseconds{123456}, "2024-05-01T08:00:00.123456Z"},
      {nanoseconds{123456789}, "2024-05-01T08:00:00.123456789Z"},
      {milliseconds{500}, "2024-05-01T08:00:00.500Z"},
      {microseconds{1}, "2024-05-01T08:00:00.000001Z"},
      {nanoseconds{10}, "2024-05-01T08:00:00.000000010Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(timestamp_json_text(base + c.past), c.json);
  EXPECT_EQ(timestamp_stored_text(base + milliseconds{500}), "2024-05-01T08:00:00.500+00:00");
  // The epoch has zero nanoseconds, so no fraction is written.
  EXPECT_EQ(timestamp_stored_text(Timestamp{}), "1970-01-01T00:00:00+00:00");
  // Before 1970 the seconds are floored, so the 250 ms fraction stays positive rather than
  // becoming -750 ms.
  EXPECT_EQ(timestamp_json_text(at(1969_y / 12 / 31, hours{23} + minutes{59} + seconds{59} + milliseconds{250})),
            "1969-12-31T23:59:59.250Z");
}

TEST(TimestampText, LeapSecondWrittenAsSixty) {
  std::string out;
  // 2016-12-31T23:59:59 UTC, repeated.
  append_timestamp_parts(out, 1483228799, 1'500'000'000u, true);
  EXPECT_EQ(out, "2016-12-31T23:59:60.500Z");
}

TEST(Rfc3339, ParsesOffsetsSeparatorsAndFractions) {
  const auto eight = at(2024_y / 5 / 1, hours{8});
  // Each case is 08:00 UTC on 2024-05-01 plus its added fraction or minute. Offsets are
  // subtracted, so 16:00+08:00 and 02:30-05:30 land on the same instant; fraction digits past nine
  // are dropped, and second 60 becomes the next minute.
  struct Case {
    const char* text;
    Timestamp want;
  } cases[] = {
      {"2024-05-01T08:00:00Z", eight},
      {"2024-05-01t08:00:00z", eight},
      {"2024-05-01 08:00:00+00:00", eight},
      {"2024-05-01T16:00:00+08:00", eight},
      {"2024-05-01T02:30:00-05:30", eight},
      {"2024-05-01T08:00:00.5Z", eight + milliseconds{500}},
      {"2024-05-01T08:00:00.123456789123Z", eight + nanoseconds{123456789}},
      {"2024-05-01T08:00:60Z", eight + minutes{1}},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.want) << c.text;
  }
}

TEST(Rfc3339, RefusesWithTheParserMessages) {
  // Each text fails at the first step that cannot proceed, and the message names that step:
  // "+0800" is invalid at the missing colon, and "9999-01-01" is out of range only for the
  // nanosecond time point.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "premature end of input"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01 08:00:00", "premature end of input"},  // the database's own datetime('now') form
      {"2024-05-01T08:00", "premature end of input"},
      {"2024-05-01T08:00:00.", "premature end of input"},
      {"2024/05/01T08:00:00Z", "input contains invalid characters"},
      {"yesterday", "input contains invalid characters"},
      {"2024-05-01X08:00:00Z", "input contains invalid characters"},
      {"2024-05-01T08:00:00 UTC", "input contains invalid characters"},
      {"2024-05-01T08:00:00+0800", "input contains invalid characters"},
      {"2024-13-01T08:00:00Z", "input is out of range"},
      {"2024-02-30T08:00:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T08:00:00+24:00", "input is out of range"},
      {"9999-01-01T00:00:00Z", "input is out of range"},
      {"2024-05-01T08:00:00Zjunk", "trailing input"},
  };
  for (const auto& c : cases) {
    auto r = parse_rfc3339(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}

TEST(Rfc3339, RoundTripsThroughBothForms) {
  const auto t = at(2031_y / 1 / 2, hours{3} + nanoseconds{7});
  EXPECT_EQ(*parse_rfc3339(timestamp_json_text(t)), t);
  EXPECT_EQ(*parse_rfc3339(timestamp_stored_text(t)), t);
  EXPECT_EQ(parse_stored_timestamp("not a time"), std::nullopt);
  // A text without an offset does not parse, so the fallback comes back.
  EXPECT_EQ(parse_stored_timestamp_or("2024-05-01 08:00:00", t), t);
  // 08:00 at +08:00 is midnight UTC.
  EXPECT_EQ(parse_stored_timestamp_or("2024-05-01 08:00:00+08:00", t), at(2024_y / 5 / 1, hours{0}));
}

TEST(DateText, ParsesLikeTheCommandsDo) {
  struct Ok {
    const char* text;
    const char* want;
  } oks[] = {{"2026-03-01", "2026-03-01"}, {"2024-2-29", "2024-02-29"}, {"2024- 5- 1", "2024-05-01"},
             {"+2024-05-01", "2024-05-01"}, {"824-05-01", "0824-05-01"}};
  // Month and day may have one digit and leading white space, a '+' year sign is dropped, and a
  // three-digit year is padded to four digits on output.
  for (const auto& c : oks) {
    auto r = parse_date(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(date_text(*r), c.want);
  }
  // An unsigned year reads only four digits, so in "20260" the fifth digit meets the expected
  // dash. Days past the month's end are out of range, like months 0 and 13.
  struct Bad {
    const char* text;
    const char* message;
  } bads[] = {
      {"", "premature end of input"},          {"2026-05", "premature end of input"},
      {"2026-13-01", "input is out of range"}, {"2026-02-30", "input is out of range"},
      {"2023-02-29", "input is out of range"}, {"2026-00-10", "input is out of range"},
      {"2026/05/01", "input contains invalid characters"}, {"abc", "input contains invalid characters"},
      {"20260-05-01", "input contains invalid characters"}, {"2026-05-01T00", "trailing input"},
      {"2026-05-011", "trailing input"},
  };
  for (const auto& c : bads) {
    auto r = parse_date(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}

// Runs the body under a time zone and restores the previous one.
class LocalZone : public ::testing::Test {
 protected:
  // tzset makes the C library reread TZ; localtime_r is not required to do so itself.
  void use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  // Remembers whether TZ was set at all, so TearDown can unset it instead of setting it to some
  // value.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    if (old) saved_ = old;
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LocalZone, DayBoundsAcrossZoneChanges) {
  // start and end are the UTC instants of the local midnights that open this day and the next.
  // Days whose zone changes come at 02:00 or 03:00 still have ordinary midnights but last 23 or 25
  // hours.
  struct Case {
    const char* zone;
    date::year_month_day day;
    const char* start;
    const char* end;
  } cases[] = {
      {"UTC", 2024_y / 5 / 1, "2024-05-01T00:00:00+00:00", "2024-05-02T00:00:00+00:00"},
      {"Asia/Shanghai", 2026_y / 3 / 1, "2026-02-28T16:00:00+00:00", "2026-03-01T16:00:00+00:00"},
      // Summer time begins at 02:00 and ends at 03:00; midnights are ordinary.
      {"Europe/Berlin", 2024_y / 3 / 31, "2024-03-30T23:00:00+00:00", "2024-03-31T22:00:00+00:00"},
      {"Europe/Berlin", 2024_y / 10 / 27, "2024-10-26T22:00:00+00:00", "2024-10-27T23:00:00+00:00"},
      // The clock falls back from 01:00 to 00:00: midnight is shown twice, the earlier one counts.
      {"America/Havana", 2023_y / 11 / 5, "2023-11-05T04:00:00+00:00", "2023-11-06T05:00:00+00:00"},
      {"America/Havana", 2023_y / 11 / 4, "2023-11-04T04:00:00+00:00", "2023-11-05T04:00:00+00:00"},
      // The clock jumps from 00:00 to 01:00: the day begins where the gap ends.
      {"America/Sao_Paulo", 2018_y / 11 / 4, "2018-11-04T03:00:00+00:00", "2018-11-05T02:00:00+00:00"},
      {"America/Sao_Paulo", 2018_y / 11 / 3, "2018-11-03T03:00:00+00:00", "2018-11-04T03:00:00+00:00"},
  };
  for (const auto& c : cases) {
    // Each case sets its own zone; the fixture restores the saved one only once, after the whole
    // loop.
    use(c.zone);
    auto [start, end] = local_day_bounds(c.day);
    EXPECT_EQ(timestamp_stored_text(start), c.start) << c.zone << " " << date_text(c.day);
    EXPECT_EQ(timestamp_stored_text(end), c.end) << c.zone << " " << date_text(c.day);
  }
}

TEST_F(LocalZone, LocalDateAndHourOfAnInstant) {
  use("Asia/Shanghai");
  const auto t = at(2024_y / 5 / 1, hours{23} + minutes{30});  // 07:30 on the 2nd in Shanghai
  EXPECT_EQ(local_date_text(t), "2024-05-02");
  EXPECT_EQ(local_hour(t), 7);
  // On 2018-11-04 this zone moves from -3 h to -2 h at 03:00Z: that instant shows 01:00, and a
  // minute earlier the clock still reads 23:59 on the 3rd.
  use("America/Sao_Paulo");
  EXPECT_EQ(local_date_text(at(2018_y / 11 / 4, hours{3})), "2018-11-04");
  EXPECT_EQ(local_hour(at(2018_y / 11 / 4, hours{3})), 1);
  EXPECT_EQ(local_date_text(at(2018_y / 11 / 4, hours{2} + minutes{59})), "2018-11-03");
}

}  // namespace
}  // namespace dw

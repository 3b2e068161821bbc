/*
 * Checks the report time helpers against SQLite's own date functions and against fixed texts.
 * Stored texts must read to the same epoch seconds that strftime('%s') gives, event lengths drop
 * fractions and clamp negatives, and local date and hour must match SQLite's 'localtime' across
 * zone changes. Further cases cover day starts on repeated and skipped midnights, text ranges that
 * hold every written form of a span, and the stored and Z forms at edge years. Each zone test sets
 * the C library zone with ZoneGuard and builds its LocalZone inside it.
 */
#include "database/report_time.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database/report_test_util.h"

namespace dw::report_time {
namespace {

using dw::testing::ZoneGuard;

// Asks SQLite itself, the reference for how stored texts are read.
struct Sqlite {
  sqlite3* db = nullptr;
  Sqlite() { sqlite3_open(":memory:", &db); }
  ~Sqlite() { sqlite3_close(db); }
  // Binds the text to ?1 and the integer to ?2, then returns the first column of the first row.
  // The result is none when there is no row or the column is NULL, which is how SQLite's date
  // functions answer an unreadable text.
  std::optional<std::string> text(const std::string& sql, const std::string& arg, std::int64_t n = 0) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    sqlite3_bind_text(s, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, n);
    std::optional<std::string> out;
    // The column type is checked before the text is read, so a NULL answer stays distinct from an
    // empty text.
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
  }
};

TEST(ReportTime, StoredTextsReadAsSqliteReadsThem) {
  Sqlite sq;
  // Each text is compared both on whether it reads at all and on what it reads to, so the list
  // holds borderline forms whichever way SQLite decides them.
  for (std::string t : {"2026-03-01T10:00:00+00:00", "2026-03-01T10:00:00Z", "2026-03-01T10:00:00z",
                        "2026-03-01 10:00:00", "2026-03-01  T10:00", "2026-03-01T10:00:00.123456+00:00",
                        "2026-03-01T10:00:00.9996Z", "2026-03-01T10:00:00+08:00", "2026-03-01T10:00:00 -14:59",
                        "2026-03-01T10:00:00+15:00", "2026-03-01t10:00:00Z", "2026-02-30T10:00:00Z",
                        "2026-03-01", "2026-03-01T24:00:00Z", "2026-3-01T10:00:00Z", "garbage", "",
                        "2026-03-01T10:00:00+00:00 x", "1969-12-31T23:59:59.5Z"}) {
    auto ours = parse_stored_time(t);
    auto theirs = sq.text("SELECT strftime('%s', ?1)", t);
    ASSERT_EQ(ours.has_value(), theirs.has_value()) << t;
    if (ours) {
      // strftime('%s') answers text, so sec is compared in decimal. For the ".9996Z" text, the
      // fraction rounds up to a whole millisecond, which carries sec one past the written second.
      EXPECT_EQ(std::to_string(ours->sec), *theirs) << t;
    }
  }
}

TEST(ReportTime, EventSecondsDropFractionsAndClampNegatives) {
  // The first case expects 1 and not 0.2, because whole seconds 10:00:01 and 10:00:00 are
  // subtracted. 11:00+01:00 is 10:00Z, so it gives 0. An end before its start clamps to 0, and an
  // unreadable end gives none.
  struct Case {
    const char* start;
    const char* end;
    std::optional<std::int64_t> secs;
  } cases[] = {
      {"2026-03-01T10:00:00.900Z", "2026-03-01T10:00:01.100Z", 1},
      {"2026-03-01T10:00:00Z", "2026-03-01T11:00:00+01:00", 0},
      {"2026-03-01T10:00:00Z", "2026-03-01T09:00:00Z", 0},
      {"2026-03-01T10:00:00Z", "nonsense", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(event_seconds(c.start, c.end), c.secs) << c.start << " " << c.end;
}

// The local date and hour of an instant agree with SQLite's 'localtime' at
// every quarter hour around the zone changes of the year.
TEST(ReportTime, LocalDateAndHourAgreeWithSqliteAcrossZoneChanges) {
  Sqlite sq;
  for (const char* tz : {"UTC", "Asia/Shanghai", "Europe/Berlin", "America/Havana", "America/Sao_Paulo",
                         "Asia/Kolkata"}) {
    ZoneGuard zone(tz);
    LocalZone z;
    // Quarter-hour steps over roughly seven days, so every zone change in the window is crossed at
    // several points.
    for (std::int64_t t = 1698800000; t < 1699400000; t += 900) {  // around 2023-11-05
      Day d;
      int h;
      z.day_hour_of(t, d, h);
      // ?2 carries the epoch seconds; the text parameter is not used by this query, so it is
      // empty.
      auto want = sq.text("SELECT strftime('%Y-%m-%d %H', ?2, 'unixepoch', 'localtime')", "", t);
      ASSERT_EQ(format_day(d) + " " + (h < 10 ? "0" : "") + std::to_string(h), *want) << tz << " " << t;
    }
  }
}

TEST(ReportTime, LocalDayStartsInEachZone) {
  struct Case {
    const char* tz;
    const char* date;
    const char* start;
  } cases[] = {
      {"UTC", "2026-03-01", "2026-03-01T00:00:00+00:00"},
      {"Asia/Shanghai", "2026-03-01", "2026-02-28T16:00:00+00:00"},
      {"Europe/Berlin", "2026-03-29", "2026-03-28T23:00:00+00:00"},  // the day clocks go forward
      {"Europe/Berlin", "2026-03-30", "2026-03-29T22:00:00+00:00"},
      // Midnight shown twice (01:00 back to 00:00): the earlier one.
      {"America/Havana", "2023-11-05", "2023-11-05T04:00:00+00:00"},
      {"America/Havana", "2023-11-06", "2023-11-06T05:00:00+00:00"},
      // Midnight never shown (00:00 jumps to 01:00): the first instant after the gap.
      {"America/Havana", "2023-03-12", "2023-03-12T05:00:00+00:00"},
      {"America/Sao_Paulo", "2018-11-04", "2018-11-04T03:00:00+00:00"},
  };
  // A fresh LocalZone per case keeps it from answering from spans it cached under another zone.
  for (const auto& c : cases) {
    ZoneGuard zone(c.tz);
    LocalZone z;
    EXPECT_EQ(format_stored(z.day_start(*parse_day(c.date))), c.start) << c.tz << " " << c.date;
  }
  ZoneGuard havana("America/Havana");
  LocalZone z;
  EXPECT_FALSE(z.midnight_exists(*parse_day("2023-03-12")));
  EXPECT_TRUE(z.midnight_exists(*parse_day("2023-11-05")));
  // 01:00 on the day Havana falls back is shown twice, and the earlier, daylight-time instant is
  // expected.
  EXPECT_EQ(z.local_instant(*parse_day("2023-11-05"), 1), std::optional<std::int64_t>(1699164000));  // 01:00 CDT
}

TEST(ReportTime, TextRangeHoldsEveryFormOfTheSpan) {
  // Local 2026-03-01 in Shanghai; the same instants written three other ways.
  std::string lo, hi;
  const std::int64_t start = 1772294400, end = start + 86400;  // 2026-02-28T16:00Z .. 2026-03-01T16:00Z
  text_range(start, end, lo, hi);
  // The last two texts use the widest offsets and sort far from their UTC forms, so they check
  // that the range is widened on both sides.
  for (const char* t : {"2026-02-28T16:00:00+00:00", "2026-03-01T00:00:00+08:00", "2026-02-28 16:00:00",
                        "2026-02-28T01:00:00-14:59", "2026-03-01T15:59:59.999Z", "2026-03-02T06:59:59+14:59"}) {
    EXPECT_LE(lo, std::string(t)) << t;
    EXPECT_LT(std::string(t), hi) << t;
  }
}

}  // namespace
}  // namespace dw::report_time

namespace dw::report_time {
namespace {

// Years up to 9999 keep four digits, 10000 gets five, and a second before the epoch falls on
// 1969-12-31.
TEST(ReportTime, StoredAndZTexts) {
  EXPECT_EQ(format_stored(0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_stored(-1), "1969-12-31T23:59:59+00:00");
  EXPECT_EQ(format_stored(253402300799), "9999-12-31T23:59:59+00:00");
  EXPECT_EQ(format_stored(253402300800), "10000-01-01T00:00:00+00:00");
  EXPECT_EQ(format_stored(-62135596800), "0001-01-01T00:00:00+00:00");
  struct Case {
    const char* text;
    const char* z;
  } cases[] = {
      {"2026-03-01T09:00:00+00:00", "2026-03-01T09:00:00Z"},
      {"2026-03-01T09:00:00.5+00:00", "2026-03-01T09:00:00.500Z"},
      {"2026-03-01T09:00:00.000120Z", "2026-03-01T09:00:00.000120Z"},
      {"2026-03-01T09:00:00.123456789Z", "2026-03-01T09:00:00.123456789Z"},
      {"2026-03-01T09:00:00.9996Z", "2026-03-01T09:00:00.999600Z"},
      {"2026-03-01 17:00:00+08:00", "2026-03-01T09:00:00Z"},
      {"0000-01-01T00:00:00.5Z", "0000-01-01T00:00:00.500Z"},
  };
  // The fraction is written as stored, not as rounded: ".9996" gives six digits .999600, while
  // ".5" gives three digits .500.
  for (const auto& c : cases) {
    auto t = parse_stored_time(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(format_z(*t), c.z) << c.text;
  }
  // 120000 ns needs six digits to be written exactly, so it comes out as .000120.
  EXPECT_EQ(format_z(Instant{253402300800, 120000, 253402300800}), "10000-01-01T00:00:00.000120Z");
  // For a year before 0, the expected text keeps the sign inside the four-character year field.
  EXPECT_EQ(format_z(Instant{-62167219201, 0, -62167219201}), "-001-12-31T23:59:59Z");
}

}  // namespace
}  // namespace dw::report_time

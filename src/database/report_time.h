// Calendar and instant helpers of the report queries.
//
// Reports decide an event's day and hour from its start text the way SQLite's
// date functions read it (date(datetime(ts_start, 'localtime'))), but natively
// so that a day's rows can be picked out of an index range without running
// the date functions on every row. The local zone is the C library's, which is
// the one SQLite's 'localtime' uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace dw::report_time {

// A calendar date as days since 1970-01-01.
using Day = std::int32_t;

// Whole seconds since the epoch plus nanoseconds, as read from a stored text.
struct Instant {
  std::int64_t sec = 0;    // whole seconds, as strftime('%s') gives them
  std::int32_t nsec = 0;   // the fraction as written (for writing the text back)
  std::int64_t exact = 0;  // whole seconds before SQLite's millisecond rounding
};

// Parses "%Y-%m-%d" leniently like the front end's date parser: one or more
// year digits, one or two month and day digits, nothing after. The error is
// the parser's description ("input is out of range", ...).
Result<Day> parse_day(std::string_view text);
std::string format_day(Day d);
Day day_from_ymd(int y, unsigned m, unsigned d);
void ymd_from_day(Day day, int& y, unsigned& m, unsigned& d);
bool valid_ymd(int y, unsigned m, unsigned d);

// Reads a stored time text as SQLite's date functions do: "YYYY-MM-DD", then
// blanks or "T", "HH:MM[:SS[.fff]]", then optional blanks and "Z"/"z" or an
// offset of at most 14:59. `sec` follows SQLite's rounding of the fraction to
// the millisecond, so it equals strftime('%s', text). Anything else is none.
std::optional<Instant> parse_stored_time(std::string_view text);

// Event seconds: whole-second end minus whole-second start; none when either
// text is unreadable; a negative length counts as 0.
std::optional<std::int64_t> event_seconds(std::string_view start, std::string_view end);

// "YYYY-MM-DDTHH:MM:SS+00:00" (the stored form of a whole-second instant).
std::string format_stored(std::int64_t sec);
// "YYYY-MM-DDTHH:MM:SS[.fff]Z", the fraction in 3, 6 or 9 digits, only when nonzero.
std::string format_z(Instant t);

// The local zone as seen by localtime_r. Answers are cached per local day; a
// day whose UTC offset is the same at both ends is computed arithmetically.
class LocalZone {
 public:
  // The local date of the instant (whole seconds).
  Day day_of(std::int64_t sec);
  // Local date and hour.
  void day_hour_of(std::int64_t sec, Day& day, int& hour);
  // The first instant whose local date is d or later: a repeated midnight
  // gives its earlier instant, a skipped one the first instant after the gap.
  std::int64_t day_start(Day d);
  // Whether local midnight of d is shown by the clock at all.
  bool midnight_exists(Day d);
  // The instant of local d at h:00: the earlier one when shown twice, none
  // when never shown.
  std::optional<std::int64_t> local_instant(Day d, int h);
  // Today's local date.
  Day today(std::int64_t now_sec) { return day_of(now_sec); }

 private:
  struct Span {
    std::int64_t start = 0, end = 0;  // [start, end) of one local day
    Day day = 0;
    bool uniform = false;
    std::int64_t offset = 0;
  };
  bool lookup(std::int64_t sec, Day& day, int& hour);
  std::vector<Span> spans_;
};

// The widened text range [lo, hi) that holds every readable start text of the
// instants [start, end), whatever offset or separator the text was written with.
void text_range(std::int64_t start, std::int64_t end, std::string& lo, std::string& hi);

}  // namespace dw::report_time

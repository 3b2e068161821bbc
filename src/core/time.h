// Instants, their RFC 3339 texts, and local calendar days.
//
// An instant is a UTC time point with nanoseconds. Records send it with "Z";
// the database stores it with "+00:00". Local dates and day boundaries follow
// the C library's time zone (TZ), the same one SQLite's 'localtime' applies.
#pragma once

#include <date/date.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/clock.h"
#include "core/result.h"

namespace dw {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;
static_assert(std::is_same_v<Timestamp, SysTime>, "the clock and the records share one instant type");

// Text of an instant. The fraction is left out when the nanoseconds are zero,
// else it has 3 digits for whole milliseconds, 6 for whole microseconds and 9
// otherwise. The JSON form ends "Z", the stored form "+00:00".
std::string timestamp_json_text(Timestamp t);
std::string timestamp_stored_text(Timestamp t);
void append_timestamp(std::string& out, Timestamp t, bool zulu);

// The same layout from whole Unix seconds and nanoseconds; nanoseconds of one
// second or more mark a leap second, written with seconds 60.
void append_timestamp_parts(std::string& out, std::int64_t unix_seconds, std::uint32_t nanos, bool zulu);

// Parses an RFC 3339 date-time: "T", "t" or a blank between date and time, an
// optional fraction (digits beyond nine are ignored), and "Z", "z" or a
// numeric "+hh:mm"/"-hh:mm" offset. The error is one of the parser messages
// ("premature end of input", "input contains invalid characters", "input is
// out of range", "trailing input"). Seconds 60 (a leap second) is accepted and
// lands on the first instant of the following second, since an instant has no
// leap seconds.
Result<Timestamp> parse_rfc3339(std::string_view text);

// Stored timestamp columns: a text that does not parse is absent where the
// field is optional, and the caller's fallback (the current time) where it is
// required.
std::optional<Timestamp> parse_stored_timestamp(std::string_view text);
Timestamp parse_stored_timestamp_or(std::string_view text, Timestamp fallback);

using Date = date::year_month_day;

// "%Y-%m-%d" text of a calendar date.
std::string date_text(Date d);

// Parses "%Y-%m-%d" the way the commands' date arguments are read: each number
// may be preceded by white space, the year may carry a sign, the month and day
// have one or two digits. The error is the parser's message, which commands
// append to their own prefix ("日期格式错误: ").
Result<Date> parse_date(std::string_view text);

// Local calendar date / hour of an instant in the process time zone.
Date local_date(Timestamp t);
std::string local_date_text(Timestamp t);
int local_hour(Timestamp t);

// The UTC instant at which the local clock first shows the given date's
// midnight. When a zone change skips that midnight, the first instant after
// the gap (the local day begins when the clock jumps into it).
Timestamp local_midnight(Date d);

// [start of the local day, start of the next local day).
std::pair<Timestamp, Timestamp> local_day_bounds(Date d);

}  // namespace dw

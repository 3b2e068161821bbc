/*
 * Formats instants as RFC 3339 text and parses that text back, parses and writes calendar dates,
 * and maps instants and dates to the process's local zone. Both parsers run on a Scanner cursor:
 * each step consumes digits or one literal byte, or returns one of four fixed error messages.
 * parse_rfc3339 checks calendar validity and the nanosecond range only after the whole text is
 * consumed. Writing goes through append_timestamp_parts, which append_timestamp feeds. The local
 * helpers call localtime_r, so they depend on TZ as last applied by tzset, and local_midnight
 * searches the UTC offsets near a date so that it can handle zone changes.
 */
#include "core/time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace dw {
namespace {

using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// These four texts reach callers verbatim and the tests compare them, so their wording is part of
// the interface.
constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

// Zero-pads value to at least width digits and writes wider values in full; buf holds any 64-bit
// value with its sign.
void append_digits(std::string& out, std::int64_t value, int width) {
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
  out.append(buf, static_cast<std::size_t>(n));
}

// A cursor over the input, in the manner of a scanning date parser: each step
// either consumes what it expects or names why it cannot.
struct Scanner {
  // The unconsumed rest of the input; each successful step removes what it read from the front.
  std::string_view s;

  // Between min and max ASCII digits.
  Result<std::int64_t> number(std::size_t min, std::size_t max) {
    // With fewer than min bytes left, the result is premature end before any byte is inspected, so
    // "0" where two digits are due fails as too short, not as invalid.
    if (s.size() < min) return err(kTooShort);
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < max; ++i) {
      char c = s[i];
      // A non-digit ends the number. It is an error only when fewer than min digits were read;
      // otherwise it is left for the next step.
      if (c < '0' || c > '9') {
        if (i < min) return err(kInvalid);
        break;
      }
      // Keeps n * 10 + 9 within int64, so an unbounded digit count (the signed year in parse_date)
      // fails as out of range instead of overflowing.
      if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return err(kOutOfRange);
      n = n * 10 + (c - '0');
    }
    // Only the digits read are consumed; on an error return s is left as it was.
    s.remove_prefix(i);
    return n;
  }

  Status literal(char c) {
    if (s.empty()) return err(kTooShort);
    if (s.front() != c) return err(kInvalid);
    s.remove_prefix(1);
    return {};
  }

  // Skips a blank and the bytes tab through carriage return (tab, line feed, vertical tab, form
  // feed, carriage return).
  void skip_space() {
    while (!s.empty() && (s.front() == ' ' || (s.front() >= '\t' && s.front() <= '\r'))) s.remove_prefix(1);
  }
};

Status in_range(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  if (v < lo || v > hi) return err(kOutOfRange);
  return {};
}

// The year bound keeps the cast to int from truncating; ok() then rejects days past the month's
// end, such as February 30, or February 29 of a common year.
bool valid_ymd(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (y < -32767 || y > 32767) return false;
  return date::year_month_day{date::year{static_cast<int>(y)}, date::month{static_cast<unsigned>(m)},
                              date::day{static_cast<unsigned>(d)}}
      .ok();
}

std::int64_t days_since_epoch(Date d) { return date::sys_days(d).time_since_epoch().count(); }

// Seconds east of UTC in force at that instant under the current TZ; a failing localtime_r counts
// as offset 0.
std::int64_t utc_offset_at(std::int64_t unix_seconds) {
  std::time_t tt = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return 0;
  return tm.tm_gmtoff;
}

// The local wall-clock reading of an instant, counted as if the zone were UTC, so it compares
// directly with days_since_epoch(d) * 86400.
std::int64_t wall_seconds(std::int64_t unix_seconds) { return unix_seconds + utc_offset_at(unix_seconds); }

std::tm local_tm(Timestamp t) {
  // floor rather than truncation toward zero, so an instant with a fraction before 1970 maps to
  // the earlier whole second.
  std::time_t tt = static_cast<std::time_t>(floor<seconds>(t).time_since_epoch().count());
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

}  // namespace

void append_timestamp_parts(std::string& out, std::int64_t unix_seconds, std::uint32_t nanos, bool zulu) {
  // Nanoseconds of 1e9 or more mark a leap second: 1483228799 with 1'500'000'000 is written
  // 23:59:60, and 500'000'000 is left for the fraction.
  bool leap = nanos >= 1'000'000'000u;
  if (leap) nanos -= 1'000'000'000u;
  // Flooring to days keeps the time of day non-negative for instants before 1970.
  auto day = floor<date::days>(date::sys_seconds{seconds{unix_seconds}});
  date::year_month_day ymd{day};
  date::hh_mm_ss<seconds> hms{seconds{unix_seconds} - day.time_since_epoch()};
  append_digits(out, static_cast<int>(ymd.year()), 4);
  out += '-';
  append_digits(out, static_cast<unsigned>(ymd.month()), 2);
  out += '-';
  append_digits(out, static_cast<unsigned>(ymd.day()), 2);
  out += 'T';
  append_digits(out, hms.hours().count(), 2);
  out += ':';
  append_digits(out, hms.minutes().count(), 2);
  out += ':';
  append_digits(out, leap ? 60 : hms.seconds().count(), 2);
  if (nanos != 0) {
    out += '.';
    // Picks the shortest of 3, 6 or 9 digits that loses nothing: 500'000'000 gives ".500", 1'000
    // gives ".000001", 10 gives ".000000010".
    if (nanos % 1'000'000 == 0) {
      append_digits(out, nanos / 1'000'000, 3);
    } else if (nanos % 1'000 == 0) {
      append_digits(out, nanos / 1'000, 6);
    } else {
      append_digits(out, nanos, 9);
    }
  }
  out += zulu ? "Z" : "+00:00";
}

void append_timestamp(std::string& out, Timestamp t, bool zulu) {
  auto secs = floor<seconds>(t);
  // Because secs is floored, this remainder lies in [0, 1e9), which fits the uint32 cast and stays
  // below the leap-second marker.
  auto nanos = duration_cast<nanoseconds>(t - secs).count();
  append_timestamp_parts(out, secs.time_since_epoch().count(), static_cast<std::uint32_t>(nanos), zulu);
}

std::string timestamp_json_text(Timestamp t) {
  std::string out;
  append_timestamp(out, t, true);
  return out;
}

std::string timestamp_stored_text(Timestamp t) {
  std::string out;
  append_timestamp(out, t, false);
  return out;
}

Result<Timestamp> parse_rfc3339(std::string_view text) {
  Scanner sc{text};
  // Each date-time field has exactly width digits and must lie in [lo, hi], checked as soon as the
  // field is read.
  auto field = [&](std::size_t width, std::int64_t lo, std::int64_t hi) -> Result<std::int64_t> {
    auto v = sc.number(width, width);
    if (!v) return v;
    DW_TRY(in_range(*v, lo, hi));
    return v;
  };
  auto year = field(4, 0, 9999);
  if (!year) return std::move(year).take_error();
  DW_TRY(sc.literal('-'));
  auto month = field(2, 1, 12);
  if (!month) return std::move(month).take_error();
  DW_TRY(sc.literal('-'));
  auto day = field(2, 1, 31);
  if (!day) return std::move(day).take_error();
  // Exactly one 'T', 't' or blank separates date and time; a date with nothing after it ends here
  // as premature end of input.
  if (sc.s.empty()) return err(kTooShort);
  if (sc.s.front() != 'T' && sc.s.front() != 't' && sc.s.front() != ' ') return err(kInvalid);
  sc.s.remove_prefix(1);
  auto hour = field(2, 0, 23);
  if (!hour) return std::move(hour).take_error();
  DW_TRY(sc.literal(':'));
  auto minute = field(2, 0, 59);
  if (!minute) return std::move(minute).take_error();
  DW_TRY(sc.literal(':'));
  auto second = field(2, 0, 60);
  if (!second) return std::move(second).take_error();

  std::int64_t nanos = 0;
  if (!sc.s.empty() && sc.s.front() == '.') {
    sc.s.remove_prefix(1);
    std::size_t before = sc.s.size();
    // At least one digit must follow the dot. At most nine are read, and the loop below drops any
    // further digits, so the fraction is truncated, not rounded.
    auto frac = sc.number(1, 9);
    if (!frac) return std::move(frac).take_error();
    auto digits = before - sc.s.size();
    nanos = *frac;
    // Scales the digits to nanoseconds: ".5" reads 5 from one digit and is multiplied by 10 eight
    // times, giving 500'000'000.
    for (auto i = digits; i < 9; ++i) nanos *= 10;
    while (!sc.s.empty() && sc.s.front() >= '0' && sc.s.front() <= '9') sc.s.remove_prefix(1);
  }

  std::int64_t offset = 0;
  // A zone designator is required, so "2024-05-01 08:00:00" fails here.
  if (sc.s.empty()) return err(kTooShort);
  char sign = sc.s.front();
  if (sign == 'Z' || sign == 'z') {
    sc.s.remove_prefix(1);
  } else if (sign == '+' || sign == '-') {
    sc.s.remove_prefix(1);
    auto oh = sc.number(2, 2);
    if (!oh) return std::move(oh).take_error();
    DW_TRY(sc.literal(':'));
    auto om = sc.number(2, 2);
    if (!om) return std::move(om).take_error();
    // Both the hours and the minutes are bounded, so "+24:00" fails on the hour; a missing colon,
    // as in "+0800", fails earlier at the literal as an invalid character.
    DW_TRY(in_range(*om, 0, 59));
    DW_TRY(in_range(*oh, 0, 23));
    // Seconds east of UTC: "+08:00" gives 28800, which is subtracted below to reach UTC.
    offset = (*oh * 60 + *om) * 60;
    if (sign == '-') offset = -offset;
  } else {
    return err(kInvalid);
  }
  if (!sc.s.empty()) return err(kTooLong);
  // The calendar is checked only after all of the text has been consumed, so trailing input is
  // reported before an impossible day such as February 30.
  if (!valid_ymd(*year, *month, *day)) return err(kOutOfRange);

  Date d{date::year{static_cast<int>(*year)}, date::month{static_cast<unsigned>(*month)},
         date::day{static_cast<unsigned>(*day)}};
  // Seconds 60 is the leap second that repeats second 59; an instant without
  // leap seconds places it at the start of the next second.
  std::int64_t local = days_since_epoch(d) * 86400 + *hour * 3600 + *minute * 60 + *second;
  std::int64_t utc = local - offset;
  // The nanosecond time point spans roughly the years 1678 to 2261.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  // kLimit is INT64_MAX / 1e9 - 1, about 9.22e9 seconds, so utc * 1e9 plus at most 999'999'999
  // nanoseconds cannot overflow; year 9999 lies beyond it.
  if (utc > kLimit || utc < -kLimit) return err(kOutOfRange);
  return Timestamp{nanoseconds{utc * 1'000'000'000 + nanos}};
}

std::optional<Timestamp> parse_stored_timestamp(std::string_view text) {
  auto r = parse_rfc3339(text);
  if (!r) return std::nullopt;
  return *r;
}

Timestamp parse_stored_timestamp_or(std::string_view text, Timestamp fallback) {
  return parse_stored_timestamp(text).value_or(fallback);
}

std::string date_text(Date d) {
  std::string out;
  int y = static_cast<int>(d.year());
  // Years outside 0..9999 get an explicit sign and at least four digits of magnitude, so -5 is
  // written "-0005".
  if (y < 0 || y > 9999) {
    out += y < 0 ? '-' : '+';
    append_digits(out, y < 0 ? -static_cast<std::int64_t>(y) : y, 4);
  } else {
    append_digits(out, y, 4);
  }
  out += '-';
  append_digits(out, static_cast<unsigned>(d.month()), 2);
  out += '-';
  append_digits(out, static_cast<unsigned>(d.day()), 2);
  return out;
}

Result<Date> parse_date(std::string_view text) {
  Scanner sc{text};
  // White space may precede each number but not a dash, so "2024- 5- 1" parses.
  sc.skip_space();
  std::int64_t year = 0;
  // A signed year may have any number of digits, bounded only by the overflow guard and valid_ymd.
  // An unsigned year reads at most four, so "20260-05-01" stops after 2026 and fails at the dash.
  if (!sc.s.empty() && (sc.s.front() == '-' || sc.s.front() == '+')) {
    bool negative = sc.s.front() == '-';
    sc.s.remove_prefix(1);
    auto v = sc.number(1, std::numeric_limits<std::size_t>::max());
    if (!v) return std::move(v).take_error();
    year = negative ? -*v : *v;
  } else {
    auto v = sc.number(1, 4);
    if (!v) return std::move(v).take_error();
    year = *v;
  }
  DW_TRY(sc.literal('-'));
  sc.skip_space();
  auto month = sc.number(1, 2);
  if (!month) return std::move(month).take_error();
  DW_TRY(in_range(*month, 1, 12));
  DW_TRY(sc.literal('-'));
  sc.skip_space();
  auto day = sc.number(1, 2);
  if (!day) return std::move(day).take_error();
  DW_TRY(in_range(*day, 1, 31));
  // Nothing may follow the day: "2026-05-011" reads day 01 and fails on the final 1.
  if (!sc.s.empty()) return err(kTooLong);
  if (!valid_ymd(year, *month, *day)) return err(kOutOfRange);
  return Date{date::year{static_cast<int>(year)}, date::month{static_cast<unsigned>(*month)},
              date::day{static_cast<unsigned>(*day)}};
}

Date local_date(Timestamp t) {
  std::tm tm = local_tm(t);
  // struct tm counts years from 1900 and months from 0.
  return Date{date::year{tm.tm_year + 1900}, date::month{static_cast<unsigned>(tm.tm_mon + 1)},
              date::day{static_cast<unsigned>(tm.tm_mday)}};
}

std::string local_date_text(Timestamp t) { return date_text(local_date(t)); }

int local_hour(Timestamp t) { return local_tm(t).tm_hour; }

Timestamp local_midnight(Date d) {
  // Wall-clock seconds of the wanted midnight, counted as if the zone were UTC.
  const std::int64_t wall = days_since_epoch(d) * 86400;
  // The offsets in force anywhere near that midnight; each gives one candidate
  // instant, which is right when the clock really shows midnight there.
  std::vector<std::int64_t> offsets;
  // Samples the offset every 12 hours from 36 hours before the wanted midnight to 36 hours after
  // it, keeping each distinct value once; a zone change in that window contributes both its old
  // and its new offset.
  for (int k = -3; k <= 3; ++k) {
    auto o = utc_offset_at(wall + k * 43200);
    if (std::find(offsets.begin(), offsets.end(), o) == offsets.end()) offsets.push_back(o);
  }
  std::optional<std::int64_t> earliest;
  for (auto o : offsets) {
    std::int64_t t = wall - o;
    // A candidate counts only if the offset at that instant maps it back to midnight; when
    // midnight is shown twice, as when the clock falls back to 00:00, both pass and the earlier
    // one wins.
    if (wall_seconds(t) == wall && (!earliest || t < *earliest)) earliest = t;
  }
  if (!earliest) {
    // The clock skips midnight: find the first second whose wall time lies
    // past it, i.e. the end of the gap.
    auto [min_o, max_o] = std::minmax_element(offsets.begin(), offsets.end());
    // lo and hi bracket the gap: lo's wall time is before midnight and hi's is at or past it. For
    // America/Sao_Paulo on 2018-11-04 the offsets are -3 h and -2 h, so lo is 02:00Z (wall 23:00)
    // and hi is 03:00Z (wall 01:00); bisection keeps this invariant and ends at 03:00Z.
    std::int64_t lo = wall - *max_o;
    std::int64_t hi = wall - *min_o;
    if (wall_seconds(lo) < wall && wall_seconds(hi) >= wall) {
      while (hi - lo > 1) {
        std::int64_t mid = lo + (hi - lo) / 2;
        if (wall_seconds(mid) >= wall)
          hi = mid;
        else
          lo = mid;
      }
      earliest = hi;
    } else {
      // When the offsets do not bracket midnight, the wall value minus the offset in force at that
      // same value is used.
      earliest = wall - utc_offset_at(wall);
    }
  }
  return Timestamp{seconds{*earliest}};
}

std::pair<Timestamp, Timestamp> local_day_bounds(Date d) {
  // Gets the next day through sys_days, so month and year ends roll over; each bound is searched
  // on its own, so a local day may last 23 or 25 hours.
  Date next{date::sys_days(d) + date::days{1}};
  return {local_midnight(d), local_midnight(next)};
}

}  // namespace dw

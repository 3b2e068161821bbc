/*
 * Converts between calendar days, stored time texts and instants, and maps instants to local dates
 * and hours. Days are integer counts from civil-date arithmetic over 400-year eras.
 * parse_stored_time reads lenient date-time texts into seconds rounded at the millisecond, plus
 * the exact seconds and nanoseconds. format_stored and format_z write instants back in UTC.
 * LocalZone answers local day and hour questions through localtime_r under the current TZ, caching
 * days with a constant offset so most lookups skip libc. text_range widens an instant span into
 * date bounds that contain the text of every instant in it.
 */
#include "database/report_time.h"

#include <time.h>

#include <cstdio>
#include <cstring>

namespace dw::report_time {

namespace {

// Howard Hinnant's civil-date algorithms.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so the leap day falls last, and an era is 400 years of 146097
  // days. Day 0 is 1970-01-01, so 1970-03-01 gives 59. write_seconds relies on this by dividing
  // time_t seconds by 86400.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil: splits the count into era and day of era, recovers the March-based
// year and month, then moves January and February into the next civil year.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Rounds toward negative infinity, unlike /; floor_div(-1, 86400) is -1, so the last second before
// 1970 lands on day -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Exactly n digits with a value in [lo, hi].
bool digits(std::string_view s, std::size_t& i, int n, int lo, int hi, int& out) {
  int v = 0;
  for (int k = 0; k < n; ++k) {
    if (i >= s.size() || !is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  // On failure, i has already moved on; every caller then abandons the parse.
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Uses the process's current TZ; tm_gmtoff in the result is the UTC offset in seconds, which later
// code uses.
struct tm local_tm(std::int64_t sec) {
  time_t t = static_cast<time_t>(sec);
  struct tm tm {};
  localtime_r(&t, &tm);
  return tm;
}

Day day_of_tm(const struct tm& tm) {
  return day_from_ymd(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

}  // namespace

Day day_from_ymd(int y, unsigned m, unsigned d) { return static_cast<Day>(days_from_civil(y, m, d)); }

void ymd_from_day(Day day, int& y, unsigned& m, unsigned& d) {
  std::int64_t yy;
  civil_from_days(day, yy, m, d);
  y = static_cast<int>(yy);
}

// Leap years are divisible by 4 and not by 100, or divisible by 400; 1900-02-29 fails and
// 2000-02-29 passes.
bool valid_ymd(int y, unsigned m, unsigned d) {
  if (m < 1 || m > 12 || d < 1) return false;
  static const unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned max = len[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// Accepts 1 to 9 year digits and 1 or 2 digits each for month and day, so '2024-1-5' is accepted.
// A third month digit fails at the next dash check.
Result<Day> parse_day(std::string_view text) {
  std::size_t i = 0;
  auto number = [&](int max_digits, long long& out) -> Status {
    if (i >= text.size()) return err("premature end of input");
    if (!is_digit(text[i])) return err("input contains invalid characters");
    long long v = 0;
    int n = 0;
    while (i < text.size() && is_digit(text[i]) && n < max_digits) {
      v = v * 10 + (text[i] - '0');
      ++i;
      ++n;
    }
    out = v;
    return {};
  };
  auto dash = [&]() -> Status {
    if (i >= text.size()) return err("premature end of input");
    if (text[i] != '-') return err("input contains invalid characters");
    ++i;
    return {};
  };
  long long y = 0, m = 0, d = 0;
  DW_TRY(number(9, y));
  DW_TRY(dash());
  DW_TRY(number(2, m));
  DW_TRY(dash());
  DW_TRY(number(2, d));
  if (i != text.size()) return err("trailing input");
  // Years above 262143 are refused before the int casts; a month or day of 0, or a day past the
  // month's end, fails valid_ymd.
  if (y > 262143 || !valid_ymd(static_cast<int>(y), static_cast<unsigned>(m), static_cast<unsigned>(d)))
    return err("input is out of range");
  return day_from_ymd(static_cast<int>(y), static_cast<unsigned>(m), static_cast<unsigned>(d));
}

std::string format_day(Day d) {
  int y;
  unsigned m, dd;
  ymd_from_day(d, y, m, dd);
  char buf[32];
  // %04d pads short years; day 0 gives '1970-01-01'.
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, dd);
  return buf;
}

// A date alone is midnight UTC. Any trailing text that is not a time, fraction, offset or blank
// makes the result none.
std::optional<Instant> parse_stored_time(std::string_view s) {
  std::size_t i = 0;
  int y, mo, d;
  if (!digits(s, i, 4, 0, 9999, y)) return std::nullopt;
  if (i >= s.size() || s[i++] != '-') return std::nullopt;
  if (!digits(s, i, 2, 1, 12, mo)) return std::nullopt;
  if (i >= s.size() || s[i++] != '-') return std::nullopt;
  // The day is checked against 31 only, not the month's length; see the roll-over below.
  if (!digits(s, i, 2, 1, 31, d)) return std::nullopt;
  int h = 0, mi = 0, se = 0;
  std::int64_t frac_ns = 0;
  double frac = 0;
  std::int64_t tz_min = 0;
  if (i < s.size()) {
    while (i < s.size() && (is_space(s[i]) || s[i] == 'T')) ++i;
    // Hour 24 is accepted and becomes hour 0 of the next day through the arithmetic below.
    if (!digits(s, i, 2, 0, 24, h)) return std::nullopt;
    if (i >= s.size() || s[i++] != ':') return std::nullopt;
    if (!digits(s, i, 2, 0, 59, mi)) return std::nullopt;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!digits(s, i, 2, 0, 59, se)) return std::nullopt;
      // A '.' counts as a fraction only when a digit follows; otherwise the '.' is left unread and
      // the text fails the final check.
      if (i + 1 < s.size() && s[i] == '.' && is_digit(s[i + 1])) {
        ++i;
        double scale = 1.0;
        int n = 0;
        while (i < s.size() && is_digit(s[i])) {
          frac = frac * 10.0 + (s[i] - '0');
          scale *= 10.0;
          // frac keeps every digit for millisecond rounding, while frac_ns keeps at most nine and
          // is padded to nine; '.25' gives 250000000.
          if (n < 9) frac_ns = frac_ns * 10 + (s[i] - '0');
          ++n;
          ++i;
        }
        for (int k = n; k < 9; ++k) frac_ns *= 10;
        frac /= scale;
      }
    }
    while (i < s.size() && is_space(s[i])) ++i;
    if (i < s.size()) {
      char c = s[i];
      if (c == 'Z' || c == 'z') {
        ++i;
      } else if (c == '+' || c == '-') {
        ++i;
        int th, tm;
        // Offsets run up to 14:59, the bound text_range widens by.
        if (!digits(s, i, 2, 0, 14, th)) return std::nullopt;
        if (i >= s.size() || s[i++] != ':') return std::nullopt;
        if (!digits(s, i, 2, 0, 59, tm)) return std::nullopt;
        tz_min = (c == '-' ? -1 : 1) * (th * 60 + tm);
      } else {
        return std::nullopt;
      }
      while (i < s.size() && is_space(s[i])) ++i;
      if (i != s.size()) return std::nullopt;
    }
  }
  // Day overflow (02-30) rolls into the next month, as SQLite computes it.
  std::int64_t days = days_from_civil(y, static_cast<unsigned>(mo), 1) + (d - 1);
  // The offset is subtracted, so 10:00:00+02:00 becomes 08:00:00 UTC.
  std::int64_t base = days * 86400 + h * 3600 + mi * 60 + se - tz_min * 60;
  // Rounding can carry into the next second: '.9996' rounds to 1000 ms, so sec ends up one more
  // than exact.
  std::int64_t ms = base * 1000 + static_cast<std::int64_t>(frac * 1000.0 + 0.5);
  Instant out;
  out.sec = floor_div(ms, 1000);
  // exact keeps the unrounded whole seconds that format_z pairs with nsec.
  out.exact = base;
  out.nsec = static_cast<std::int32_t>(frac_ns);
  return out;
}

// Uses the rounded seconds of both ends, clamped to 0 when the end precedes the start. The result
// is none if either text is unreadable.
std::optional<std::int64_t> event_seconds(std::string_view start, std::string_view end) {
  auto a = parse_stored_time(start);
  if (!a) return std::nullopt;
  auto b = parse_stored_time(end);
  if (!b) return std::nullopt;
  std::int64_t d = b->sec - a->sec;
  return d < 0 ? 0 : d;
}

namespace {

// Writes "YYYY-MM-DDTHH:MM:SS" (19 bytes) for a year of four digits; false
// for other years. By hand: a timeline writes thousands of these per call.
bool write_seconds(std::int64_t sec, char* buf) {
  std::int64_t days = floor_div(sec, 86400);
  std::int64_t rem = sec - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  // Years outside 0-9999 need other widths and go to format_stored_slow.
  if (y < 0 || y > 9999) return false;
  auto two = [&](int at, unsigned v) {
    buf[at] = static_cast<char>('0' + v / 10);
    buf[at + 1] = static_cast<char>('0' + v % 10);
  };
  two(0, static_cast<unsigned>(y / 100));
  two(2, static_cast<unsigned>(y % 100));
  buf[4] = '-';
  two(5, m);
  buf[7] = '-';
  two(8, d);
  buf[10] = 'T';
  two(11, static_cast<unsigned>(rem / 3600));
  buf[13] = ':';
  two(14, static_cast<unsigned>(rem / 60 % 60));
  buf[16] = ':';
  two(17, static_cast<unsigned>(rem % 60));
  return true;
}

std::string format_stored_slow(std::int64_t sec) {
  std::int64_t days = floor_div(sec, 86400);
  std::int64_t rem = sec - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  char buf[48];
  // %04lld prints negative years with a sign and years beyond four digits in full.
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld+00:00", static_cast<long long>(y), m, d,
                static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                static_cast<long long>(rem % 60));
  return buf;
}

}  // namespace

// Always UTC with '+00:00'; 0 gives '1970-01-01T00:00:00+00:00', exactly 25 bytes, so the buffer
// holds no terminator.
std::string format_stored(std::int64_t sec) {
  char buf[25];
  if (!write_seconds(sec, buf)) return format_stored_slow(sec);
  std::memcpy(buf + 19, "+00:00", 6);
  return std::string(buf, sizeof buf);
}

std::string format_z(Instant t) {
  // The fraction in 3, 6 or 9 digits, only when nonzero, then "Z".
  char tail[11];
  std::size_t n = 0;
  if (t.nsec != 0) {
    int digits = 9, v = t.nsec;
    // Uses the shortest of 3, 6 or 9 digits that loses nothing: 250000000 ns gives '.250' and
    // 250500000 gives '.250500'.
    if (v % 1000000 == 0) {
      digits = 3;
      v /= 1000000;
    } else if (v % 1000 == 0) {
      digits = 6;
      v /= 1000;
    }
    tail[0] = '.';
    // Digits fill from the right, so v of 5 with 3 digits writes '005'.
    for (int i = digits; i > 0; --i, v /= 10) tail[i] = static_cast<char>('0' + v % 10);
    n = static_cast<std::size_t>(digits) + 1;
  }
  tail[n++] = 'Z';
  char buf[30];
  if (!write_seconds(t.exact, buf)) {
    std::string s = format_stored_slow(t.exact);
    // Drops the '+00:00' so the fraction and 'Z' follow the seconds directly.
    s.resize(s.size() - 6);
    return s.append(tail, n);
  }
  std::memcpy(buf + 19, tail, n);
  return std::string(buf, 19 + n);
}

std::int64_t LocalZone::day_start(Day d) {
  // The local date only moves forward with time, so the first instant of d
  // is found by bisection over a window wider than any UTC offset.
  std::int64_t lo = static_cast<std::int64_t>(d) * 86400 - 30 * 3600;
  std::int64_t hi = static_cast<std::int64_t>(d) * 86400 + 30 * 3600;
  while (lo < hi) {
    std::int64_t mid = lo + (hi - lo) / 2;
    // Converges on the smallest instant whose local day is at least d; in UTC, day 1 gives 86400.
    if (day_of_tm(local_tm(mid)) >= d)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Takes the offsets at five instants around the wall-clock value and turns each into a candidate
// UTC instant. It keeps the earliest candidate that reads back as exactly hour h, minute 0, second
// 0 on day d. If the local clock skips that hour, no candidate matches and the result is none.
std::optional<std::int64_t> LocalZone::local_instant(Day d, int h) {
  const std::int64_t wall = static_cast<std::int64_t>(d) * 86400 + h * 3600;
  std::optional<std::int64_t> best;
  for (std::int64_t probe : {wall - 30 * 3600, wall - 12 * 3600, wall, wall + 12 * 3600, wall + 30 * 3600}) {
    std::int64_t t = wall - local_tm(probe).tm_gmtoff;
    struct tm tm = local_tm(t);
    if (day_of_tm(tm) == d && tm.tm_hour == h && tm.tm_min == 0 && tm.tm_sec == 0 && (!best || t < *best)) best = t;
  }
  return best;
}

// False on a day whose local midnight is skipped by a clock change.
bool LocalZone::midnight_exists(Day d) { return local_instant(d, 0).has_value(); }

// Searches cached spans newest first; a hit on a uniform span gets the hour from sec plus the
// offset, with no localtime_r call.
bool LocalZone::lookup(std::int64_t sec, Day& day, int& hour) {
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
    if (sec >= it->start && sec < it->end) {
      // Days with an offset change, or that do not start at local midnight, return false, so
      // day_hour_of falls back to localtime_r.
      if (!it->uniform) return false;
      std::int64_t local = sec + it->offset;
      day = it->day;
      hour = static_cast<int>((local - floor_div(local, 86400) * 86400) / 3600);
      return true;
    }
  }
  Span s;
  s.day = day_of_tm(local_tm(sec));
  s.start = day_start(s.day);
  s.end = day_start(s.day + 1);
  // Refuses a computed day that does not contain sec, because the recursive call below would
  // otherwise miss again.
  if (s.end <= s.start || sec < s.start || sec >= s.end) return false;
  long off_a = local_tm(s.start).tm_gmtoff;
  long off_b = local_tm(s.end - 1).tm_gmtoff;
  // Uniform means one offset for the whole day and a start on local midnight; in UTC+2, day d
  // starts at d*86400-7200, and adding 7200 lands on day d.
  s.uniform = off_a == off_b && floor_div(s.start + off_a, 86400) == s.day;
  s.offset = off_a;
  // Holds at most 65 spans, dropping the oldest first.
  if (spans_.size() > 64) spans_.erase(spans_.begin());
  spans_.push_back(s);
  // The new span contains sec, so this call answers from the cache.
  return lookup(sec, day, hour);
}

void LocalZone::day_hour_of(std::int64_t sec, Day& day, int& hour) {
  if (lookup(sec, day, hour)) return;
  struct tm tm = local_tm(sec);
  day = day_of_tm(tm);
  hour = tm.tm_hour;
}

Day LocalZone::day_of(std::int64_t sec) {
  Day d;
  int h;
  day_hour_of(sec, d, h);
  return d;
}

// A span starting at 86400 gives lo '1970-01-01', since 15 hours earlier is still day 0. An end of
// 172800 gives hi '1970-01-04'.
void text_range(std::int64_t start, std::int64_t end, std::string& lo, std::string& hi) {
  // A stored text may carry an offset of up to 14:59 (SQLite reads no more),
  // so its digits can be that far from the instant; whole dates keep texts
  // written with a blank instead of "T" inside the range too.
  lo = format_day(static_cast<Day>(floor_div(start - 15 * 3600, 86400)));
  hi = format_day(static_cast<Day>(floor_div(end - 1 + 15 * 3600, 86400)) + 1);
}

}  // namespace dw::report_time

#include "database/activity_metrics.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "database/attribution.h"
#include "database/report_digest.h"
#include "database/report_scan.h"
#include "database/reports.h"
#include "database/row_reader.h"

namespace dw {
namespace {

// ---- Attribution of applications -----------------------------------------
// One category per application, from the reports' attribution, so goals,
// check-ins, quests and achievements count the same focus seconds as the
// reports do.

struct AppCategory {
  std::string category_id;
  bool vscode = false;
};

using AppCategories = std::unordered_map<std::string, AppCategory>;

Result<AppCategories> app_categories(Conn& conn) {
  auto inputs = load_attribution_inputs(conn);
  if (!inputs.ok()) return std::move(inputs).take_error();
  AppCategories out;
  auto stmt = conn.prepare("SELECT app_id, process_name, display_name FROM apps");
  if (!stmt.ok()) return std::move(stmt).take_error();
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    if (stmt->is_null(0)) continue;
    std::string app_id = stmt->col_text(0);
    std::string process = stmt->col_text(1);
    AppCategory c;
    c.category_id = attribute_app(*inputs, app_id, process, stmt->col_text(2));
    for (char& ch : process) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    c.vscode = process.find("code") != std::string::npos;
    out.emplace(std::move(app_id), std::move(c));
  }
  return out;
}

// ---- Event scan --------------------------------------------------------------

constexpr const char* kScanColumns =
    "SELECT app_id, MAX(0, strftime('%s', ts_end) - strftime('%s', ts_start)), "
    "date(datetime(ts_start, 'localtime')), time(datetime(ts_start, 'localtime')), "
    "strftime('%s', ts_start), strftime('%s', ts_end) FROM activity_events WHERE idle = 0 ";

void add_event(DayActivity& day, const AppCategories& cats, const Stmt& row, bool keep_spans) {
  day.any_active = true;
  std::string app_id = row.col_text(0);
  std::int64_t secs = row.is_null(1) ? 0 : row.col_int(1);
  std::string time = row.col_text(3);
  if (!time.empty() && (day.first_start.empty() || time < day.first_start)) day.first_start = time;
  if (time.size() >= 2) {
    const int hour = (time[0] - '0') * 10 + (time[1] - '0');
    if (day.first_hour < 0 || hour < day.first_hour) day.first_hour = hour;
  }
  day.active_sec += secs;
  auto it = cats.find(app_id);
  day.apps.insert(std::move(app_id));
  if (it == cats.end()) return;
  const AppCategory& c = it->second;
  day.category_sec[c.category_id] += secs;
  if (c.vscode) day.vscode_sec += secs;
  if (!is_focus_category_id(c.category_id)) return;
  day.focus_sec += secs;
  if (time.size() >= 2 && time.compare(0, 2, "22") >= 0) day.night_focus_sec += secs;
  if (keep_spans) {
    auto start = row_int_or_digits(row, 4);
    auto end = row_int_or_digits(row, 5);
    if (start.ok() && end.ok()) day.focus_spans.emplace_back(*start, *end);
  }
}

}  // namespace

bool is_focus_category_id(std::string_view id) { return is_focus_category(id); }

double DayFigures::efficiency_percent() const {
  return active_sec > 0 ? static_cast<double>(focus_sec) / static_cast<double>(active_sec) * 100.0 : 0.0;
}

double DayFigures::efficiency_ratio() const {
  return active_sec > 0 ? static_cast<double>(focus_sec) / static_cast<double>(active_sec) : 0.0;
}

double DayActivity::efficiency_percent() const { return DayFigures{active_sec, focus_sec}.efficiency_percent(); }

Result<DayActivity> scan_day(Conn& conn, std::string_view date, bool keep_focus_spans) {
  DayActivity day;
  // A local date is only ever written this way; any other text matches no event.
  auto d = report_time::parse_day(date);
  if (!d.ok() || report_time::format_day(*d) != date) return day;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  std::vector<char> vscode(cat->apps.size(), 0);
  for (const auto& a : cat->apps) {
    std::string process = a.process_name;
    for (char& ch : process) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    vscode[static_cast<std::size_t>(a.index)] = process.find("code") != std::string::npos;
  }
  std::set<std::string_view> seen;
  std::vector<std::string> app_ids;
  report_time::LocalZone zone;
  auto st = report_scan::scan(
      conn, zone, zone.day_start(*d), zone.day_start(*d + 1), "", "idle = 0",
      [&](const report_scan::Row& row, const Stmt&) {
        if (row.day != *d || row.idle != 0) return;
        day.any_active = true;
        const std::int64_t secs = row.seconds.value_or(0);
        // The local time as SQLite's time(datetime(ts_start, 'localtime')) writes it.
        const time_t t = static_cast<time_t>(row.start.sec);
        struct tm tm {};
        localtime_r(&t, &tm);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        if (day.first_start.empty() || text < day.first_start) day.first_start = text;
        if (day.first_hour < 0 || row.hour < day.first_hour) day.first_hour = row.hour;
        day.active_sec += secs;
        day.apps.emplace(row.app_id);
        const report_scan::AppEntry* a = cat->find(row.app_id);
        if (!a) return;
        day.category_sec[a->category_id] += secs;
        if (vscode[static_cast<std::size_t>(a->index)]) day.vscode_sec += secs;
        if (!is_focus_category(a->category_id)) return;
        day.focus_sec += secs;
        if (row.hour >= 22) day.night_focus_sec += secs;
        if (keep_focus_spans && row.end) day.focus_spans.emplace_back(row.start.sec, row.end->sec);
      });
  if (!st.ok()) return std::move(st).take_error();
  return day;
}

namespace {

// Every local date with active events, from the events themselves.
Result<std::map<std::string, DayActivity>> history_from_rows(Conn& conn) {
  auto cats = app_categories(conn);
  if (!cats.ok()) return std::move(cats).take_error();
  auto stmt = conn.prepare(kScanColumns);
  if (!stmt.ok()) return std::move(stmt).take_error();
  std::map<std::string, DayActivity> days;
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    if (stmt->is_null(2)) continue;  // a start SQLite cannot read has no local date
    add_event(days[stmt->col_text(2)], *cats, *stmt, false);
  }
  return days;
}

}  // namespace

namespace {

// The day totals of the history kept between calls, with what they were
// summed with; a day is summed again from the digests of its hours when the
// log of changed buckets names one of them, or while one of them is not
// stored (built from the rows on a read connection, which nothing logs).
struct HistoryCache {
  std::mutex mutex;
  std::string zone;       // the TZ the local dates were read in
  std::int64_t seq = -1;  // the last change seen; -1 before the first read
  std::vector<std::string> focus;  // the applications counted as focus, sorted
  std::int64_t covered_first = 0, covered_end = 0;  // the hours read
  std::map<report_time::Day, DayActivity> days;
  std::set<report_time::Day> unsettled;
  std::int64_t kept_seq = -1;  // the change the copy in the database was read at

  void clear() {
    seq = -1;
    covered_first = covered_end = 0;
    days.clear();
    unsettled.clear();
  }
};

// ---- The cache's copy in the database ----------------------------------------
// The first read after a start sums again only what the log of changed
// buckets names since the copy was kept, instead of every digest.

constexpr std::uint64_t kHistoryVersion = 1;
// Changes seen since the copy was kept after which it is kept again.
constexpr std::int64_t kKeepEvery = 500;

void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}
void put_signed(std::string& out, std::int64_t v) {
  put_varint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
void put_text(std::string& out, std::string_view t) {
  put_varint(out, t.size());
  out += t;
}

struct VarintReader {
  std::string_view in;
  bool bad = false;
  std::uint64_t get() {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      if (in.empty() || shift > 63) {
        bad = true;
        return 0;
      }
      const auto c = static_cast<unsigned char>(in.front());
      in.remove_prefix(1);
      v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
      if (!(c & 0x80)) return v;
    }
  }
  std::int64_t get_signed() {
    const std::uint64_t v = get();
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  std::string text() {
    const std::uint64_t n = get();
    if (bad || n > in.size()) {
      bad = true;
      return {};
    }
    std::string t(in.substr(0, n));
    in.remove_prefix(n);
    return t;
  }
};

std::string encode_history(const HistoryCache& c) {
  std::string out;
  put_varint(out, kHistoryVersion);
  put_text(out, c.zone);
  put_varint(out, c.focus.size());
  for (const auto& id : c.focus) put_text(out, id);
  put_signed(out, c.seq);
  put_signed(out, c.covered_first);
  put_signed(out, c.covered_end);
  put_varint(out, c.unsettled.size());
  for (auto d : c.unsettled) put_signed(out, d);
  put_varint(out, c.days.size());
  for (const auto& [day, d] : c.days) {
    put_signed(out, day);
    put_varint(out, static_cast<std::uint64_t>(d.first_hour + 1));
    put_signed(out, d.active_sec);
    put_signed(out, d.focus_sec);
    put_signed(out, d.night_focus_sec);
  }
  return out;
}

struct KeptHistory {
  std::string zone;
  std::vector<std::string> focus;
  std::int64_t seq = -1, covered_first = 0, covered_end = 0;
  std::set<report_time::Day> unsettled;
  std::map<report_time::Day, DayActivity> days;
};

// The kept copy, when it reads whole.
std::optional<KeptHistory> decode_history(std::string_view blob) {
  VarintReader r{blob};
  if (r.get() != kHistoryVersion) return std::nullopt;
  std::optional<KeptHistory> c;
  c.emplace();
  c->zone = r.text();
  const std::uint64_t n_focus = r.get();
  for (std::uint64_t i = 0; i < n_focus && !r.bad; ++i) c->focus.push_back(r.text());
  c->seq = r.get_signed();
  c->covered_first = r.get_signed();
  c->covered_end = r.get_signed();
  const std::uint64_t n_unsettled = r.get();
  for (std::uint64_t i = 0; i < n_unsettled && !r.bad; ++i) c->unsettled.insert(static_cast<report_time::Day>(r.get_signed()));
  const std::uint64_t n_days = r.get();
  for (std::uint64_t i = 0; i < n_days && !r.bad; ++i) {
    const auto day = static_cast<report_time::Day>(r.get_signed());
    DayActivity d;
    d.any_active = true;
    d.first_hour = static_cast<int>(r.get()) - 1;
    d.active_sec = r.get_signed();
    d.focus_sec = r.get_signed();
    d.night_focus_sec = r.get_signed();
    c->days.emplace(day, d);
  }
  if (r.bad || !r.in.empty() || c->seq < 0) return std::nullopt;
  return c;
}

void add_slot(std::map<report_time::Day, DayActivity>& by_day, report_time::Day day, int hour, std::int64_t active_rows) {
  if (active_rows == 0) return;
  DayActivity& d = by_day[day];
  d.any_active = true;
  if (d.first_hour < 0 || hour < d.first_hour) d.first_hour = hour;
}

void add_seconds(DayActivity& d, int hour, std::int64_t secs, bool focus) {
  d.active_sec += secs;
  if (!focus) return;
  d.focus_sec += secs;
  if (hour >= 22) d.night_focus_sec += secs;
}

// Adds a slot's active events to its day.
void add_slot_to(DayActivity& d, const report_scan::Catalog& cat, const report_digest::Slot& s) {
  if (s.active_rows == 0) return;
  d.any_active = true;
  if (d.first_hour < 0 || s.hour < d.first_hour) d.first_hour = s.hour;
  for (const auto& a : s.apps) add_seconds(d, s.hour, a.seconds, a.app >= 0 && cat.apps[static_cast<std::size_t>(a.app)].focus);
}

Result<std::int64_t> single_int(Conn& conn, const char* sql) {
  auto stmt = conn.cached(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto step = stmt->step();
  if (!step.ok()) return std::move(step).take_error();
  return *step && !stmt->is_null(0) ? stmt->col_int(0) : std::int64_t{-1};
}

// The local dates an hour bucket's events can start on: its texts name
// instants up to 15 hours either side of the hour (offsets), and those of its
// date's first bucket the whole date (texts with a blank before the time).
void days_of_bucket(report_time::LocalZone& zone, std::int64_t hour, std::set<report_time::Day>& out) {
  constexpr std::int64_t kReach = 15 * 3600;
  const std::int64_t lo = hour * 3600 - kReach;
  const std::int64_t hi = (hour % 24 == 0 ? (hour / 24 + 1) * 86400 : (hour + 1) * 3600) + kReach;
  const report_time::Day last = zone.day_of(hi - 1);
  for (report_time::Day d = zone.day_of(lo); d <= last; ++d) out.insert(d);
}

// Days summed again one by one up to this many; more are read in one pass.
constexpr std::size_t kDaysOneByOne = 48;

// The digest reading of scan_history through the cache, leaving the day
// totals in `cache.days`; false when the digests cannot answer.
Result<bool> history_from_cache(Conn& conn, HistoryCache& cache, const report_scan::Catalog& cat) {
  const char* tz = std::getenv("TZ");
  if (cache.zone != (tz ? tz : "-")) {
    cache.clear();
    cache.zone = tz ? tz : "-";
  }
  std::vector<std::string> focus;
  for (const auto& a : cat.apps)
    if (a.focus) focus.push_back(a.app_id);
  std::sort(focus.begin(), focus.end());
  if (focus != cache.focus) {
    cache.clear();
    cache.focus = std::move(focus);
  }
  if (cache.seq < 0) {
    // The copy kept in the database, when it was summed in this zone with
    // these focus applications.
    auto stmt = conn.cached("SELECT state FROM report_history WHERE id = 1");
    if (!stmt.ok()) return std::move(stmt).take_error();
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (*step && stmt->column_type(0) == SQLITE_BLOB) {
      auto kept = decode_history(std::string_view(static_cast<const char*>(sqlite3_column_blob(stmt->raw(), 0)),
                                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt->raw(), 0))));
      if (kept && kept->zone == cache.zone && kept->focus == cache.focus) {
        cache.seq = cache.kept_seq = kept->seq;
        cache.covered_first = kept->covered_first;
        cache.covered_end = kept->covered_end;
        cache.days = std::move(kept->days);
        cache.unsettled = std::move(kept->unsettled);
      }
    }
  }
  report_time::LocalZone zone;
  std::set<report_time::Day> dirty;
  // Changes since the last read; when the log no longer reaches back that
  // far, everything is read again.
  auto last = single_int(conn, "SELECT MAX(seq) FROM report_bucket_changes");
  if (!last.ok()) return std::move(last).take_error();
  if (cache.seq >= 0 && std::max<std::int64_t>(0, *last) != cache.seq) {
    auto oldest = single_int(conn, "SELECT MIN(seq) FROM report_bucket_changes");
    if (!oldest.ok()) return std::move(oldest).take_error();
    if (*last < cache.seq || *oldest - 1 > cache.seq) {
      cache.clear();
    } else {
      auto stmt = conn.cached("SELECT DISTINCT hour FROM report_bucket_changes WHERE seq > ?1");
      if (!stmt.ok()) return std::move(stmt).take_error();
      stmt->bind(1, cache.seq);
      for (;;) {
        auto step = stmt->step();
        if (!step.ok()) return std::move(step).take_error();
        if (!*step) break;
        days_of_bucket(zone, stmt->col_int(0), dirty);
      }
    }
  }
  const bool cold = cache.seq < 0;
  cache.seq = std::max<std::int64_t>(0, *last);

  auto span = report_digest::history_span(conn);
  if (!span) return false;
  const auto [first, end] = *span;
  // Hours the last read did not cover: the history grew at either end.
  for (std::int64_t h = first; h < std::min(end, cache.covered_first); ++h) days_of_bucket(zone, h, dirty);
  for (std::int64_t h = std::max(first, cache.covered_end); h < end; ++h) days_of_bucket(zone, h, dirty);
  dirty.insert(cache.unsettled.begin(), cache.unsettled.end());

  std::vector<std::pair<std::int64_t, bool>> read;
  auto settle = [&](std::set<report_time::Day>& out) {
    for (const auto& [hour, stored] : read)
      if (!stored) days_of_bucket(zone, hour, out);
  };
  if (cold || dirty.size() > kDaysOneByOne) {
    // Every day in one pass over the digests.
    std::map<report_time::Day, DayActivity> days;
    std::map<report_time::Day, DayActivity>::iterator at = days.end();
    if (end > first &&
        !report_digest::visit(
            conn, zone, cat, first * 3600, end * 3600,
            [&](const report_digest::Slot& s) {
              if (s.active_rows == 0) return;
              if (at == days.end() || at->first != s.day) at = days.try_emplace(s.day).first;
              add_slot_to(at->second, cat, s);
            },
            nullptr, &read))
      return false;
    cache.days = std::move(days);
    cache.unsettled.clear();
    settle(cache.unsettled);
  } else {
    std::set<report_time::Day> unsettled;
    for (report_time::Day d : dirty) {
      DayActivity acc;
      read.clear();
      if (end > first &&
          !report_digest::visit(
              conn, zone, cat, zone.day_start(d), zone.day_start(d + 1),
              [&](const report_digest::Slot& s) {
                if (s.day == d) add_slot_to(acc, cat, s);
              },
              nullptr, &read))
        return false;
      std::set<report_time::Day> open;
      settle(open);
      if (open.count(d)) unsettled.insert(d);
      if (acc.any_active)
        cache.days[d] = std::move(acc);
      else
        cache.days.erase(d);
    }
    cache.unsettled = std::move(unsettled);
  }
  cache.covered_first = first;
  cache.covered_end = end;
  return true;
}

// Leaves the cache's state to be kept in the database when it has moved on
// far enough from the copy there (or there is none).
void keep_history(Database& db, HistoryCache& cache) {
  if (cache.seq < 0 || (cache.kept_seq >= 0 && cache.seq - cache.kept_seq < kKeepEvery)) return;
  cache.kept_seq = cache.seq;
  report_digest::defer_write(db, [state = encode_history(cache), seq = cache.seq](Conn& c) -> Status {
    // A copy read at a later change than this one stays.
    auto stmt = c.prepare(
        "INSERT INTO report_history (id, seq, state) VALUES (1, ?1, ?2) "
        "ON CONFLICT(id) DO UPDATE SET seq = excluded.seq, state = excluded.state WHERE excluded.seq >= seq");
    if (!stmt.ok()) return std::move(stmt).take_error();
    stmt->bind(1, seq);
    if (sqlite3_bind_blob64(stmt->raw(), 2, state.data(), state.size(), SQLITE_STATIC) != SQLITE_OK)
      return err(c.last_error());
    return stmt->run();
  });
}

using DatedTotals = std::map<report_time::Day, DayActivity>;

// Hands the day totals read from the hourly digests to `use`; false when the
// digests cannot answer. The hourly digests hold, per 15-minute slot, the
// active rows and the active seconds per application; categories are
// applied here. With `keep`, its cache answers, held while `use` runs.
template <class F>
Result<bool> with_digested_history(Conn& conn, Database* keep, const report_scan::Catalog& cat, F&& use) {
  if (keep && report_digest::enabled()) {
    auto cache = keep->memo<HistoryCache>("activity.history");
    std::lock_guard<std::mutex> hold(cache->mutex);
    // One snapshot for the log, the spans and the digests.
    if (!conn.exec("SAVEPOINT history").ok()) return false;
    auto r = history_from_cache(conn, *cache, cat);
    if (!conn.exec("RELEASE history").ok()) {
      (void)conn.exec("ROLLBACK TO history");
      (void)conn.exec("RELEASE history");
    }
    // A read that failed half-way may have taken in changes it did not sum.
    if (!r.ok() || !*r) {
      cache->clear();
      return false;
    }
    keep_history(*keep, *cache);
    use(std::as_const(cache->days));
    return true;
  }
  DatedTotals by_day;
  report_time::LocalZone zone;
  auto span = report_digest::history_span(conn);
  const bool digested =
      span && (span->second <= span->first ||
               report_digest::visit(
                   conn, zone, cat, span->first * 3600, span->second * 3600,
                   [&](const report_digest::Slot& s) {
                     add_slot(by_day, s.day, s.hour, s.active_rows);
                     if (s.active_rows == 0) return;
                     for (const auto& a : s.apps)
                       add_seconds(by_day[s.day], s.hour, a.seconds,
                                   a.app >= 0 && cat.apps[static_cast<std::size_t>(a.app)].focus);
                   },
                   nullptr));
  if (!digested) return false;
  use(std::as_const(by_day));
  return true;
}

// The count of dates and their focus seconds, whatever the dates' keys.
template <class Map>
HistoryTotals totals_of(const Map& days) {
  HistoryTotals t;
  t.days = static_cast<std::int64_t>(days.size());
  for (const auto& [day, d] : days) t.focus_sec += d.focus_sec;
  return t;
}

}  // namespace

Result<std::map<std::string, DayActivity>> scan_history(Conn& conn, Database* keep) {
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  std::map<std::string, DayActivity> days;
  auto digested = with_digested_history(conn, keep, *cat, [&days](const DatedTotals& by_day) {
    for (const auto& [day, d] : by_day) days.emplace_hint(days.end(), report_time::format_day(day), d);
  });
  if (!digested.ok() || !*digested) return history_from_rows(conn);
  return days;
}

Result<HistoryTotals> history_totals(Conn& conn, Database* keep) {
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  HistoryTotals totals;
  auto digested =
      with_digested_history(conn, keep, *cat, [&totals](const DatedTotals& by_day) { totals = totals_of(by_day); });
  if (digested.ok() && *digested) return totals;
  auto days = history_from_rows(conn);
  if (!days.ok()) return std::move(days).take_error();
  return totals_of(*days);
}

namespace {

// `scan(conn, db)` on a read connection, with the digests of the whole
// history stored first (built on a read connection too); any digest it still
// had to build from the rows is stored once the connection is handed back.
template <class Scan>
auto on_read_connection(Database& db, Scan&& scan) {
  report_digest::prepare_history(db);
  auto out = [&] {
    auto g = db.read();
    return scan(g.conn(), &db);
  }();
  report_digest::store_pending(db);
  return out;
}

}  // namespace

Result<std::map<std::string, DayActivity>> read_history(Database& db) { return on_read_connection(db, scan_history); }

Result<DayFigures> day_figures(Conn& conn, std::string_view date) {
  auto totals = get_day_totals(conn, date);
  if (!totals.ok()) return std::move(totals).take_error();
  return DayFigures{totals->active_sec, totals->focus_sec};
}

Result<std::int64_t> category_seconds(Conn& conn, std::string_view date, std::string_view category_id) {
  auto day = scan_day(conn, date);
  if (!day.ok()) return std::move(day).take_error();
  auto it = day->category_sec.find(std::string(category_id));
  return it == day->category_sec.end() ? std::int64_t{0} : it->second;
}

std::int64_t longest_focus_run(std::vector<std::pair<std::int64_t, std::int64_t>> spans) {
  if (spans.empty()) return 0;
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t best = 0;
  std::int64_t run_start = spans[0].first, run_end = spans[0].second;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first - run_end >= 121) {
      best = std::max(best, run_end - run_start);
      run_start = spans[i].first;
      run_end = spans[i].second;
    } else {
      run_end = std::max(run_end, spans[i].second);
    }
  }
  return std::max(best, run_end - run_start);
}

namespace {
template <class T, class F>
Result<T> with_day(Database& db, std::string_view date, F&& pick) {
  auto g = db.read();
  auto day = scan_day(g.conn(), date);
  if (!day.ok()) return std::move(day).take_error();
  return static_cast<T>(pick(*day));
}
}  // namespace

Result<std::int64_t> get_active_seconds_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.active_sec; });
}
Result<std::int64_t> get_focus_seconds_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.focus_sec; });
}
Result<std::int64_t> get_app_count_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.apps.size(); });
}
Result<std::int64_t> get_category_count_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.category_sec.size(); });
}
Result<double> get_efficiency_for_date(Database& db, std::string_view date) {
  return with_day<double>(db, date, [](const DayActivity& d) { return d.efficiency_percent(); });
}

Result<std::int64_t> get_usage_days(Database& db) {
  auto t = on_read_connection(db, history_totals);
  if (!t.ok()) return std::move(t).take_error();
  return t->days;
}

Result<std::int64_t> get_total_focus_seconds(Database& db) {
  auto t = on_read_connection(db, history_totals);
  if (!t.ok()) return std::move(t).take_error();
  return t->focus_sec;
}

}  // namespace dw

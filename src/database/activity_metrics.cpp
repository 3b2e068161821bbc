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

// Decoded digests kept between calls: per hour bucket, its slots with their
// local date and hour and their active seconds per application number. A
// bucket is read again when the log of changed buckets names it.
struct HistoryCache {
  struct SlotHead {
    report_time::Day day = 0;
    int hour = 0;
    std::int64_t active_rows = 0;
    std::uint32_t apps_end = 0;  // into `apps`, from the previous head's end
  };
  struct Bucket {
    std::vector<SlotHead> slots;
    std::vector<std::pair<std::int64_t, std::int64_t>> apps;  // number, seconds
    std::vector<report_time::Day> days;                       // the dates of its slots
  };
  std::mutex mutex;
  std::string zone;       // the TZ the local dates were read in
  std::int64_t seq = -1;  // the last change seen; -1 before the first read
  std::unordered_map<std::int64_t, Bucket> buckets;
  // Every hour of [covered_first, covered_end) is in `buckets` but those in
  // `gaps`: a read looks only at what changed, not at every hour.
  std::int64_t covered_first = 0, covered_end = 0;
  std::set<std::int64_t> gaps;
  // The day totals summed from the buckets, with the focus numbers they were
  // summed with; `dirty` dates are summed again on the next read.
  std::unordered_map<report_time::Day, std::vector<std::int64_t>> day_buckets;
  std::map<report_time::Day, DayActivity> days;
  std::vector<char> days_focus;
  bool days_ready = false;
  std::set<report_time::Day> dirty;

  void clear() {
    buckets.clear();
    day_buckets.clear();
    days.clear();
    dirty.clear();
    days_ready = false;
    seq = -1;
    covered_first = covered_end = 0;
    gaps.clear();
  }
  void drop(std::int64_t hour) {
    if (hour >= covered_first && hour < covered_end) gaps.insert(hour);
    auto it = buckets.find(hour);
    if (it == buckets.end()) return;
    for (report_time::Day d : it->second.days) {
      auto& list = day_buckets[d];
      list.erase(std::remove(list.begin(), list.end(), hour), list.end());
      dirty.insert(d);
    }
    buckets.erase(it);
  }
  void put(std::int64_t hour, Bucket b) {
    drop(hour);
    for (report_time::Day d : b.days) {
      day_buckets[d].push_back(hour);
      dirty.insert(d);
    }
    buckets[hour] = std::move(b);
    gaps.erase(hour);
  }
  // The runs of hours of [first, end) that are not in `buckets`.
  std::vector<std::pair<std::int64_t, std::int64_t>> missing(std::int64_t first, std::int64_t end) const {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    auto add = [&runs](std::int64_t lo, std::int64_t hi) {
      if (lo >= hi) return;
      if (!runs.empty() && runs.back().second == lo)
        runs.back().second = hi;
      else
        runs.emplace_back(lo, hi);
    };
    if (covered_end <= covered_first || end <= covered_first || first >= covered_end) {
      add(first, end);
      return runs;
    }
    add(first, covered_first);
    const std::int64_t lo = std::max(first, covered_first), hi = std::min(end, covered_end);
    for (auto it = gaps.lower_bound(lo); it != gaps.end() && *it < hi; ++it) add(*it, *it + 1);
    add(covered_end, end);
    return runs;
  }
};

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

Result<std::int64_t> single_int(Conn& conn, const char* sql) {
  auto stmt = conn.cached(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto step = stmt->step();
  if (!step.ok()) return std::move(step).take_error();
  return *step && !stmt->is_null(0) ? stmt->col_int(0) : std::int64_t{-1};
}

// The digest reading of scan_history through the cache, leaving the day
// totals in `cache.days`; false when the digests cannot answer.
Result<bool> history_from_cache(Conn& conn, HistoryCache& cache, const report_scan::Catalog& cat) {
  const char* tz = std::getenv("TZ");
  if (cache.zone != (tz ? tz : "-")) {
    cache.clear();
    cache.zone = tz ? tz : "-";
  }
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
      auto stmt = conn.cached("SELECT hour FROM report_bucket_changes WHERE seq > ?1");
      if (!stmt.ok()) return std::move(stmt).take_error();
      stmt->bind(1, cache.seq);
      for (;;) {
        auto step = stmt->step();
        if (!step.ok()) return std::move(step).take_error();
        if (!*step) break;
        cache.drop(stmt->col_int(0));
      }
    }
  }
  cache.seq = std::max<std::int64_t>(0, *last);

  auto span = report_digest::history_span(conn);
  if (!span) return false;
  const auto [first, end] = *span;
  report_time::LocalZone zone;
  // Buckets read now but not stored (built from the rows on a read-only
  // connection) answer this call only.
  std::unordered_map<std::int64_t, HistoryCache::Bucket> fresh;
  // Numbers seen now, with their focus; a number given on a read-only
  // connection is in no stored table yet.
  std::unordered_map<std::int64_t, bool> seen_focus;
  std::vector<std::int64_t> unstored;
  for (const auto& [lo, hi] : cache.missing(first, end)) {
    std::vector<std::pair<std::int64_t, bool>> read;
    // The slots of one bucket come together; those of one local hour are
    // summed into one head per application number.
    struct Pending {
      std::int64_t bucket = -1;
      report_time::Day day = 0;
      int hour = -1;
      std::int64_t active_rows = 0;
      std::unordered_map<std::int64_t, std::int64_t> secs;
    } cur;
    auto flush = [&] {
      if (cur.hour < 0) return;
      auto& b = fresh[cur.bucket];
      for (const auto& [num, secs] : cur.secs) b.apps.emplace_back(num, secs);
      if (std::find(b.days.begin(), b.days.end(), cur.day) == b.days.end()) b.days.push_back(cur.day);
      b.slots.push_back({cur.day, cur.hour, cur.active_rows, static_cast<std::uint32_t>(b.apps.size())});
      cur.hour = -1;
      cur.active_rows = 0;
      cur.secs.clear();
    };
    const bool ok = report_digest::visit(
        conn, zone, cat, lo * 3600, hi * 3600,
        [&](const report_digest::Slot& s) {
          if (s.bucket < lo || s.bucket >= hi) return;
          if (s.bucket != cur.bucket || s.day != cur.day || s.hour != cur.hour) {
            flush();
            cur.bucket = s.bucket;
            cur.day = s.day;
            cur.hour = s.hour;
          }
          cur.active_rows += s.active_rows;
          if (s.active_rows == 0) return;
          for (const auto& a : s.apps) {
            cur.secs[a.num] += a.seconds;
            seen_focus[a.num] = a.app >= 0 && cat.apps[static_cast<std::size_t>(a.app)].focus;
          }
        },
        nullptr, &read);
    flush();
    if (!ok) return false;
    std::vector<char> kept(static_cast<std::size_t>(hi - lo), 0);
    for (const auto& [hour, stored] : read) {
      if (hour < lo || hour >= hi || !stored) continue;
      cache.put(hour, std::move(fresh[hour]));
      fresh.erase(hour);
      kept[static_cast<std::size_t>(hour - lo)] = 1;
    }
    for (std::int64_t hour = lo; hour < hi; ++hour)
      if (!kept[static_cast<std::size_t>(hour - lo)]) unstored.push_back(hour);
  }
  // Now every hour of the span is kept but those built on a read-only
  // connection, which are read again next time.
  cache.covered_first = first;
  cache.covered_end = end;
  cache.gaps.clear();
  cache.gaps.insert(unstored.begin(), unstored.end());

  // Application numbers to focus, by today's attribution.
  std::vector<char> focus;
  auto nums = conn.cached("SELECT num, app_id FROM report_apps");
  if (!nums.ok()) return std::move(nums).take_error();
  for (;;) {
    auto step = nums->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    const std::int64_t n = nums->col_int(0);
    if (n < 0 || n > (1 << 24)) return false;
    if (static_cast<std::size_t>(n) >= focus.size()) focus.resize(static_cast<std::size_t>(n) + 1, 0);
    const auto* a = cat.find(nums->col_text(1));
    focus[static_cast<std::size_t>(n)] = a && a->focus;
  }
  for (const auto& [n, f] : seen_focus) {
    if (n < 0 || n > (1 << 24)) return false;
    if (static_cast<std::size_t>(n) >= focus.size()) focus.resize(static_cast<std::size_t>(n) + 1, 0);
    focus[static_cast<std::size_t>(n)] = f;
  }
  // Dates whose buckets changed are summed again; all of them when the
  // attribution of some number did.
  std::unordered_map<report_time::Day, std::vector<const HistoryCache::Bucket*>> fresh_by_day;
  for (const auto& [hour, b] : fresh)
    for (report_time::Day d : b.days) {
      fresh_by_day[d].push_back(&b);
      cache.dirty.insert(d);
    }
  if (!cache.days_ready || cache.days_focus != focus) {
    cache.days.clear();
    for (const auto& [d, list] : cache.day_buckets) cache.dirty.insert(d);
    cache.days_focus = focus;
    cache.days_ready = true;
  }
  auto add_bucket = [&](DayActivity& acc, report_time::Day day, const HistoryCache::Bucket& b) {
    std::uint32_t k = 0;
    for (const auto& s : b.slots) {
      std::int64_t active = 0, in_focus = 0;
      for (; k < s.apps_end; ++k) {
        const auto [num, secs] = b.apps[k];
        active += secs;
        if (static_cast<std::size_t>(num) < focus.size() && focus[static_cast<std::size_t>(num)]) in_focus += secs;
      }
      if (s.day != day || s.active_rows == 0) continue;
      acc.any_active = true;
      if (acc.first_hour < 0 || s.hour < acc.first_hour) acc.first_hour = s.hour;
      acc.active_sec += active;
      acc.focus_sec += in_focus;
      if (s.hour >= 22) acc.night_focus_sec += in_focus;
    }
  };
  for (report_time::Day d : cache.dirty) {
    DayActivity acc;
    if (auto it = cache.day_buckets.find(d); it != cache.day_buckets.end())
      for (std::int64_t h : it->second) add_bucket(acc, d, cache.buckets.at(h));
    if (auto it = fresh_by_day.find(d); it != fresh_by_day.end())
      for (const auto* b : it->second) add_bucket(acc, d, *b);
    if (acc.any_active)
      cache.days[d] = std::move(acc);
    else
      cache.days.erase(d);
  }
  cache.dirty.clear();
  // Fresh buckets are not kept: their dates are summed again next time.
  for (const auto& [d, list] : fresh_by_day) cache.dirty.insert(d);
  return true;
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
    if (!r.ok()) cache->clear();
    if (!r.ok() || !*r) return false;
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

// `scan(conn, db)` on a read connection; any digest it had to build from the
// rows is stored once the connection is handed back.
template <class Scan>
auto on_read_connection(Database& db, Scan&& scan) {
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

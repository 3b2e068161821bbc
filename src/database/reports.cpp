/*
 * Builds the usage reports from activity_events: a day's summary with hourly slots, top
 * applications, timelines, heatmaps, weekly, monthly and custom-range reports, an application's
 * daily trend, and web page and domain statistics. Most reports first take the database lock
 * through lock_with_digests, then load the catalogue of categories and applications. They sum
 * figures from per-slot digests via report_digest::visit, or, when that answers false, by scanning
 * event rows via report_scan::scan over instants that LocalZone derives from local dates. The sums
 * collect in AppTotals and SpanFigures, and top_apps, category_items and day_items turn them into
 * report items.
 */
#include "database/reports.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "database/database.h"
#include "database/report_digest.h"
#include "database/report_scan.h"
#include "lib/log.h"

namespace dw {

using report_scan::Catalog;
using report_scan::Row;
using report_time::LocalZone;

namespace report_scan {

// Loads the attribution inputs first so that each application row gets its one category from
// attribute_app. Each application's index is its position in apps, and by_id maps its id to that
// index, which AppTotals and the digest slots rely on.
Result<Catalog> load_catalog(Conn& conn) {
  Catalog cat;
  auto inputs = load_attribution_inputs(conn);
  if (!inputs.ok()) return std::move(inputs).take_error();
  auto cats = conn.cached("SELECT category_id, name, color, score_default FROM categories");
  if (!cats.ok()) return std::move(cats).take_error();
  for (;;) {
    auto step = cats->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    // Rows with a NULL id are skipped, since both maps are keyed by the id text.
    if (cats->is_null(0)) continue;
    cat.categories.emplace(cats->col_text(0), CategoryRow{cats->col_text(1), cats->col_text(2), cats->col_double(3)});
  }
  auto apps = conn.cached(
      "SELECT app_id, process_name, display_name, icon_path, bundle_id, bundle_path, exe_path, desktop_id FROM apps");
  if (!apps.ok()) return std::move(apps).take_error();
  for (;;) {
    auto step = apps->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    if (apps->is_null(0)) continue;
    AppEntry a;
    a.app_id = apps->col_text(0);
    a.process_name = apps->col_text(1);
    a.display_name = apps->col_text(2);
    a.icon_path = apps->col_opt_text(3);
    a.bundle_id = apps->col_opt_text(4);
    a.bundle_path = apps->col_opt_text(5);
    a.exe_path = apps->col_opt_text(6);
    a.desktop_id = apps->col_opt_text(7);
    a.category_id = attribute_app(*inputs, a.app_id, a.process_name, a.display_name);
    a.focus = is_focus_category(a.category_id);
    a.index = static_cast<int>(cat.apps.size());
    cat.by_id.emplace(a.app_id, a.index);
    cat.apps.push_back(std::move(a));
  }
  return cat;
}

// Answers whether the text range [lo, hi) holds every ts_start in the table. It answers false when
// the table is empty, because MIN then gives NULL.
Result<bool> covers_table(Conn& conn, const std::string& lo, const std::string& hi) {
  // Separate statements: SQLite answers a lone MIN or MAX from the index end,
  // but scans the table for the two together.
  std::string ends[2];
  const char* sql[2] = {"SELECT MIN(ts_start) FROM activity_events", "SELECT MAX(ts_start) FROM activity_events"};
  for (int i = 0; i < 2; ++i) {
    auto stmt = conn.cached(sql[i]);
    if (!stmt.ok()) return std::move(stmt).take_error();
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step || stmt->is_null(0)) return false;
    ends[i] = stmt->col_text(0);
  }
  // Both ends are compared as text, the same order that the index uses.
  return lo <= ends[0] && ends[1] < hi;
}

}  // namespace report_scan

namespace {

// Gives 0 when the whole is zero or negative, so an empty selection gets a share of 0 instead of a
// division by zero.
double share(std::int64_t part, std::int64_t whole) {
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// The write lock for a report that reads the digests of the instants
// [from, to). When more than a few are missing (a history restored or
// written by an older version), they are built first on a read connection,
// so the report's own hold of the lock stays as short as with them stored.
Database::Guard lock_with_digests(Database& db, std::int64_t from, std::int64_t to) {
  {
    // The first lock lives only inside this block, so it is released before prepare builds the
    // missing digests.
    auto guard = db.lock();
    if (!report_digest::many_missing(guard.conn(), from, to)) return guard;
  }
  report_digest::prepare(db, from, to);
  return db.lock();
}

// The same for the local dates [first, last].
Database::Guard lock_with_digests(Database& db, Day first, Day last) {
  // An empty date range has no digests to read, so only the lock is taken.
  if (last < first) return db.lock();
  LocalZone zone;
  // The start of last + 1 makes the instant range half-open and covers the whole of the last local
  // date.
  return lock_with_digests(db, zone.day_start(first), zone.day_start(last + 1));
}

// Per-application active seconds of a selection, and what it takes to turn
// them into top applications and category items.
struct AppTotals {
  // Indexed like cat.apps; the vector is sized from the catalogue, so every catalogue index is in
  // range.
  std::vector<std::int64_t> active;   // by catalogue index
  // Lets an application whose readable seconds sum to 0 still appear among the top applications,
  // unlike one that had no rows at all.
  std::vector<char> seen;             // a readable active duration was summed
  std::int64_t unknown_app_active = 0;  // events whose application has no row

  explicit AppTotals(const Catalog& cat) : active(cat.apps.size(), 0), seen(cat.apps.size(), 0) {}

  void add(const Catalog& cat, std::string_view app_id, std::int64_t secs) {
    if (const auto* a = cat.find(app_id)) {
      active[static_cast<std::size_t>(a->index)] += secs;
      seen[static_cast<std::size_t>(a->index)] = 1;
    } else {
      unknown_app_active += secs;
    }
  }
};

// Only seen applications take part. Percentages are of their combined seconds, which leave out
// unknown_app_active: seconds of 300 and 100 give 75 and 25. Ties in seconds are ordered by
// ascending app_id, so equal figures keep the same order on every call. A limit of 0 gives an
// empty list.
std::vector<TopApp> top_apps(const Catalog& cat, const AppTotals& t, std::uint64_t limit) {
  std::vector<int> idx;
  std::int64_t grand = 0;
  for (std::size_t i = 0; i < cat.apps.size(); ++i) {
    if (!t.seen[i]) continue;
    idx.push_back(static_cast<int>(i));
    grand += t.active[i];
  }
  std::sort(idx.begin(), idx.end(), [&](int a, int b) {
    if (t.active[a] != t.active[b]) return t.active[a] > t.active[b];
    return cat.apps[a].app_id < cat.apps[b].app_id;
  });
  if (idx.size() > limit) idx.resize(static_cast<std::size_t>(limit));
  std::vector<TopApp> out;
  out.reserve(idx.size());
  for (int i : idx) {
    const auto& a = cat.apps[static_cast<std::size_t>(i)];
    out.push_back(TopApp{a.app_id, a.process_name, a.display_name, a.icon_path,
                         static_cast<std::uint64_t>(t.active[i]), share(t.active[i], grand) * 100.0});
  }
  return out;
}

// Category items of a selection: each application's seconds go to its one
// category; a category without a row is shown as the fallback category.
// Events of applications without a row have no category, as they have no
// place among the top applications or in the export: every per-application
// figure of a report counts the same seconds.
std::vector<CategoryBreakdownItem> category_items(const Catalog& cat, const AppTotals& t, std::int64_t base) {
  // The std::map hands out categories in id order; stable_sort below then orders by seconds, so
  // ties stay in id order.
  std::map<std::string, std::pair<std::int64_t, bool>> sums;  // id -> (seconds, has rows)
  auto add = [&](const std::string& id, std::int64_t secs) {
    // An id without a category row is summed under FALLBACK_CATEGORY_ID, so several unknown ids
    // merge into one item.
    auto& s = sums[cat.categories.count(id) ? id : std::string(FALLBACK_CATEGORY_ID)];
    s.first += secs;
    s.second = true;
  };
  for (std::size_t i = 0; i < cat.apps.size(); ++i)
    if (t.seen[i]) add(cat.apps[i].category_id, t.active[i]);
  std::vector<CategoryBreakdownItem> out;
  for (const auto& [id, s] : sums) {
    CategoryBreakdownItem item;
    item.category_id = id;
    // The fallback id itself may have no row, in which case the fixed name and colour below are
    // used.
    if (auto it = cat.categories.find(id); it != cat.categories.end()) {
      item.name = it->second.name;
      item.color = it->second.color;
    } else {
      item.name = "其他";
      item.color = "#666666";
    }
    item.total_seconds = static_cast<std::uint64_t>(s.first);
    // The percentage is taken of base, the caller's active total, which also counts unknown
    // applications. The items can therefore sum to less than 100.
    item.percentage = share(s.first, base) * 100.0;
    out.push_back(std::move(item));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.total_seconds > b.total_seconds; });
  return out;
}

bool app_is_focus(const Catalog& cat, std::string_view app_id) {
  const auto* a = cat.find(app_id);
  return a && a->focus;
}

// Figures of each local date of a span, with per-application totals of the
// whole span.
struct SpanFigures {
  // rows counts every event or slot row of the day, readable or not. A day with rows but no
  // seconds is still reported.
  struct DayFig {
    std::int64_t active = 0, idle = 0, focus = 0, rows = 0;
  };
  Day first = 0;
  std::vector<DayFig> days;
  AppTotals apps;
  // A range with l < f gets no days instead of a negative size.
  SpanFigures(const Catalog& cat, Day f, Day l) : first(f), days(static_cast<std::size_t>(std::max(0, l - f + 1))), apps(cat) {}
  std::int64_t active() const {
    std::int64_t s = 0;
    for (const auto& d : days) s += d.active;
    return s;
  }
  std::int64_t focus() const {
    std::int64_t s = 0;
    for (const auto& d : days) s += d.focus;
    return s;
  }
};

// Adds the active seconds of a digest slot's applications to a day's figures
// and to the span's per-application totals.
void add_slot_apps(const Catalog& cat, const report_digest::Slot& s, std::int64_t& active, std::int64_t& focus,
                   AppTotals* apps) {
  // a.app indexes cat.apps directly, so the digest slots must have been built with this same
  // catalogue. A negative index marks an application without a row: its seconds still count as
  // active, but never as focus.
  for (const auto& a : s.apps) {
    active += a.seconds;
    // apps is null when only per-cell figures are wanted, as in the heatmap.
    if (a.app < 0) {
      if (apps) apps->unknown_app_active += a.seconds;
      continue;
    }
    const auto i = static_cast<std::size_t>(a.app);
    if (cat.apps[i].focus) focus += a.seconds;
    if (apps) {
      apps->active[i] += a.seconds;
      apps->seen[i] = 1;
    }
  }
}

// Tries the digests first. visit answers false when it cannot cover the range, and then every row
// of the range is scanned instead, so the figures never come from both sources.
Status collect_span(Conn& conn, LocalZone& zone, const Catalog& cat, Day first, Day last, SpanFigures& fig) {
  if (last < first) return {};
  if (report_digest::visit(
          conn, zone, cat, zone.day_start(first), zone.day_start(last + 1),
          [&](const report_digest::Slot& s) {
            // Slots outside [first, last] are left out, since fig.days holds only those dates.
            if (s.day < first || s.day > last) return;
            auto& d = fig.days[static_cast<std::size_t>(s.day - first)];
            d.rows += s.rows;
            d.idle += s.idle_seconds;
            add_slot_apps(cat, s, d.active, d.focus, &fig.apps);
          },
          nullptr))
    return {};
  return report_scan::scan(conn, zone, zone.day_start(first), zone.day_start(last + 1), "", "",
                           [&](const Row& r, Stmt&) {
                             if (r.day < first || r.day > last) return;
                             auto& d = fig.days[static_cast<std::size_t>(r.day - first)];
                             ++d.rows;
                             // An event with an unreadable length still counts as a row of its
                             // day, but adds no seconds.
                             if (!r.seconds) return;
                             if (r.idle == 1) d.idle += *r.seconds;
                             // Only idle 0 counts as active. Idle 1 counts as idle, and any other
                             // value counts as a row only.
                             if (r.idle != 0) return;
                             d.active += *r.seconds;
                             if (app_is_focus(cat, r.app_id)) d.focus += *r.seconds;
                             fig.apps.add(cat, r.app_id, *r.seconds);
                           });
}

// The focus share is a fraction of active seconds from 0 to 1, and 0 for a day with no active
// time.
DailyBreakdownItem day_item(Day d, const SpanFigures::DayFig& f) {
  return DailyBreakdownItem{report_time::format_day(d), static_cast<std::uint64_t>(f.active),
                            static_cast<std::uint64_t>(f.idle), static_cast<std::uint64_t>(f.focus),
                            share(f.focus, f.active)};
}

// Days without rows are left out, so a week with two recorded days gives two items.
std::vector<DailyBreakdownItem> day_items(const SpanFigures& fig) {
  std::vector<DailyBreakdownItem> out;
  for (std::size_t i = 0; i < fig.days.size(); ++i)
    if (fig.days[i].rows > 0) out.push_back(day_item(fig.first + static_cast<Day>(i), fig.days[i]));
  return out;
}

Result<std::int32_t> count(Conn& conn, std::string_view sql, const std::string& a, const std::string& b) {
  auto stmt = conn.cached(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(a, b);
  auto step = stmt->step();
  if (!step.ok()) return std::move(step).take_error();
  // A missing row or a non-integer count is reported as an error rather than read as 0.
  if (!*step || stmt->column_type(0) != SQLITE_INTEGER) return err("unexpected count result");
  return static_cast<std::int32_t>(stmt->col_int(0));
}

struct RangeCounts {
  std::int32_t goals = 0, achievements = 0, check_ins = 0;
};

// Dates are bound as "YYYY-MM-DD" texts, and BETWEEN includes both ends. Achievements have no
// stored date, so SQLite converts unlocked_at to a local date row by row.
Result<RangeCounts> range_counts(Conn& conn, Day first, Day last) {
  const std::string a = report_time::format_day(first), b = report_time::format_day(last);
  RangeCounts c;
  auto goals = count(conn, "SELECT COUNT(*) FROM goal_progress WHERE date BETWEEN ?1 AND ?2 AND completed = 1", a, b);
  if (!goals.ok()) return std::move(goals).take_error();
  c.goals = *goals;
  auto ach = count(conn,
                   "SELECT COUNT(*) FROM user_achievements WHERE progress >= 100 AND "
                   "date(datetime(unlocked_at, 'localtime')) BETWEEN ?1 AND ?2",
                   a, b);
  if (!ach.ok()) return std::move(ach).take_error();
  c.achievements = *ach;
  auto checks = count(conn, "SELECT COUNT(*) FROM check_ins WHERE date BETWEEN ?1 AND ?2 AND is_valid = 1", a, b);
  if (!checks.ok()) return std::move(checks).take_error();
  c.check_ins = *checks;
  return c;
}

// efficiency is a percentage from 0 to 100, unlike the 0 to 1 productivity scores of the reports.
Status collect_day_totals(Conn& conn, LocalZone& zone, const Catalog& cat, Day day, DayTotals& out) {
  SpanFigures fig(cat, day, day);
  DW_TRY(collect_span(conn, zone, cat, day, day, fig));
  out.active_sec = fig.days[0].active;
  out.focus_sec = fig.days[0].focus;
  out.efficiency = share(out.focus_sec, out.active_sec) * 100.0;
  return {};
}

}  // namespace

Day local_today(SysTime now) {
  LocalZone zone;
  // floor rounds down, so an instant just before the epoch counts as second -1 and not 0.
  return zone.day_of(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
}

Result<DailySummary> summarize_day(Database& db, Day day) {
  LocalZone zone;
  // day_end is the next day's start, so a 23- or 25-hour local day gets its real length.
  const std::int64_t day_start = zone.day_start(day), day_end = zone.day_start(day + 1);
  // The tracker ends every event at local midnight, so only imported events
  // start the day before and run into it; the scan reaches back this far for them.
  constexpr std::int64_t kOverlapReach = 15 * 3600;
  // Digests are prepared from the scan's reach back, so events imported from the previous day are
  // covered too.
  auto guard = lock_with_digests(db, day_start - kOverlapReach, day_end);
  Conn& conn = guard.conn();
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();

  // Hour slots: the instant of each local hour (the earlier when shown twice,
  // the day start plus k hours when never shown); none at all when either
  // midnight is never shown.
  const bool hourly = zone.midnight_exists(day) && zone.midnight_exists(day + 1);
  std::int64_t bounds[25];
  if (hourly) {
    // If local 02:00 is never shown, hour 2 starts at day_start + 7200 instead.
    for (int k = 0; k < 24; ++k) bounds[k] = zone.local_instant(day, k).value_or(day_start + k * 3600);
    bounds[24] = day_end;
  }
  std::int64_t hour_active[24] = {}, hour_idle[24] = {};

  DailySummary s;
  s.date = report_time::format_day(day);
  AppTotals apps(*cat);
  // Adds [a, b) of an event to the hour slots, clipped to the day.
  auto clip = [&](std::int64_t start, std::int64_t end, bool idle) {
    std::int64_t a = std::max(start, day_start);
    std::int64_t b = std::min(end, day_end);
    if (b <= a) return;
    for (int k = 0; k < 24; ++k) {
      std::int64_t lo = std::max(bounds[k], a), hi = std::min(bounds[k + 1], b);
      if (hi > lo) (idle ? hour_idle : hour_active)[k] += hi - lo;
    }
  };
  // The digests hold the events that end inside their 15-minute slot as sums
  // per slot; those fall into one hour slot when every hour starts on a
  // quarter hour.
  bool quarter_hours = true;
  // When the day is not hourly, bounds stays unset and unread, and the quarter-hour check passes.
  if (hourly)
    for (std::int64_t b : bounds) quarter_hours = quarter_hours && b % 900 == 0;
  std::vector<report_digest::Overrun> overruns;
  // The digests are used only when every hour starts on a quarter hour and visit covers the whole
  // reach.
  const bool digested = quarter_hours && report_digest::visit(
      conn, zone, *cat, day_start - kOverlapReach, day_end,
      [&](const report_digest::Slot& sl) {
        // Totals count only slots of the requested date. Slots reached back for overlap feed the
        // hour slots alone.
        if (sl.day == day) {
          s.total_idle_sec += sl.idle_seconds;
          add_slot_apps(*cat, sl, s.total_active_sec, s.focus_sec, &apps);
        }
        if (!hourly || sl.start < day_start || sl.start >= day_end) return;
        for (int k = 0; k < 24; ++k) {
          // A slot counts toward hour k only when its whole [start, start + 900) lies inside that
          // hour.
          if (bounds[k] > sl.start || sl.start + 900 > bounds[k + 1]) continue;
          hour_active[k] += sl.clip_active;
          hour_idle[k] += sl.clip_idle;
        }
      },
      &overruns);
  // Events that run past their slot come back as overruns, and they are clipped here exactly like
  // scanned rows.
  if (digested && hourly)
    for (const auto& o : overruns)
      if (o.start >= day_start - kOverlapReach) clip(o.start, o.end, o.idle);
  auto st = digested ? Status{} : report_scan::scan(
      conn, zone, day_start - kOverlapReach, day_end, "", "", [&](const Row& r, Stmt&) {
        if (r.day == day && r.seconds) {
          if (r.idle == 0) {
            s.total_active_sec += *r.seconds;
            if (app_is_focus(*cat, r.app_id)) s.focus_sec += *r.seconds;
            apps.add(*cat, r.app_id, *r.seconds);
          } else if (r.idle == 1) {
            s.total_idle_sec += *r.seconds;
          }
        }
        // The hour slots clip every event that overlaps the day and started
        // at most kOverlapReach before it, whichever day it started on.
        if (!hourly || r.idle == -1 || r.start.sec < day_start - kOverlapReach) return;
        if (r.end) clip(r.start.sec, r.end->sec, r.idle == 1);
      });
  if (!st.ok()) return std::move(st).take_error();
  // Unlike efficiency in DayTotals, this score is a fraction from 0 to 1.
  s.productivity_score = share(s.focus_sec, s.total_active_sec);
  s.top_apps = top_apps(*cat, apps, 10);
  s.category_breakdown = category_items(*cat, apps, s.total_active_sec);
  if (hourly)
    for (std::uint32_t k = 0; k < 24; ++k)
      s.hourly_breakdown.push_back(HourlyBreakdownItem{k, hour_active[k] / 60.0, hour_idle[k] / 60.0});
  return s;
}

Result<std::vector<TopApp>> get_top_apps_for_day(Database& db, Day day, std::uint64_t limit) {
  return get_top_apps_by_dates(db, day, day, limit);
}

Result<std::vector<TopApp>> get_top_apps_by_dates(Database& db, Day first, Day last, std::uint64_t limit) {
  auto guard = lock_with_digests(db, first, last);
  Conn& conn = guard.conn();
  LocalZone zone;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  SpanFigures fig(*cat, first, last);
  if (auto st = collect_span(conn, zone, *cat, first, last, fig); !st.ok()) return std::move(st).take_error();
  return top_apps(*cat, fig.apps, limit);
}

namespace {

// Visits the events of local date `day` the timeline shows (readable start,
// integer idle, an id), in start text order, as `visit(cat, row, stmt)`; the
// statement's columns 4 to 6 are id, url_domain and page_title.
template <class Visit>
Status visit_timeline(Database& db, Day day, Visit&& visit) {
  // Takes the plain lock, since the timeline reads event rows and not digests.
  auto guard = db.lock();
  Conn& conn = guard.conn();
  LocalZone zone;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  // The extra columns follow the scan's own, so they land at indexes 4 to 6.
  return report_scan::scan(
      conn, zone, zone.day_start(day), zone.day_start(day + 1), "id, url_domain, page_title", "",
      [&](const Row& r, Stmt& s) {
        // Rows whose id is NULL are dropped, so every item has an id.
        if (r.day != day || r.idle == -1 || s.is_null(4)) return;
        visit(*cat, r, s);
      },
      true);
}

// A timeline item's end: the stored end, or `now` when it is unreadable.
std::string timeline_end(const Row& r, SysTime now) {
  if (r.end) return report_time::format_z(*r.end);
  // Floor division on nanoseconds: ns = -1 gives sec -1 and nsec 999999999, not sec 0 and a
  // negative fraction.
  auto ns = std::chrono::floor<std::chrono::nanoseconds>(now).time_since_epoch().count();
  report_time::Instant n;
  n.exact = n.sec = ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0);
  n.nsec = static_cast<std::int32_t>(ns - n.exact * 1000000000);
  return report_time::format_z(n);
}

// For an application without a row, its id stands for the process name and the display name as
// well.
ReportAppInfo timeline_app(const Catalog& cat, std::string_view app_id) {
  if (const auto* a = cat.find(app_id))
    return ReportAppInfo{a->app_id,   a->process_name, a->display_name, a->icon_path,
                         a->bundle_id, a->bundle_path, a->exe_path,   a->desktop_id};
  std::string id(app_id);
  return ReportAppInfo{id, id, id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// Gives 1 only for a focus application's active event with a positive readable length, and 0
// otherwise.
double timeline_score(const report_scan::AppEntry* a, const Row& r) {
  return a && a->focus && r.idle == 0 && r.seconds && *r.seconds > 0 ? 1.0 : 0.0;
}

}  // namespace

Result<std::vector<TimelineItem>> get_timeline(Database& db, Day day, SysTime now) {
  std::vector<TimelineItem> items;
  auto st = visit_timeline(db, day, [&](const Catalog& cat, const Row& r, Stmt& s) {
    TimelineItem& t = items.emplace_back();
    t.id = s.col_text(4);
    t.start = report_time::format_z(r.start);
    t.end = timeline_end(r, now);
    t.app_info = timeline_app(cat, r.app_id);
    t.productivity_score = timeline_score(cat.find(r.app_id), r);
    t.is_idle = r.idle == 1;
    t.domain = s.col_opt_text(5);
    t.page_title = s.col_opt_text(6);
  });
  if (!st.ok()) return std::move(st).take_error();
  return items;
}

Result<Json> get_timeline_json(Database& db, Day day, SysTime now) {
  // The list is written straight as text: a day holds thousands of items, and
  // a tree of them costs more to build and free than the query. Each
  // application's record is written once and copied into its items.
  std::vector<std::string> known;
  TextMap<std::string> unknown;
  // known is sized on first use, and an empty string marks a record not yet written. A written
  // record is compact JSON text, which is never empty.
  auto app_text = [&](const Catalog& cat, const report_scan::AppEntry* a, std::string_view app_id) -> const std::string& {
    if (a) {
      if (known.empty()) known.resize(cat.apps.size());
      std::string& t = known[static_cast<std::size_t>(a->index)];
      if (t.empty()) t = to_compact(to_json(timeline_app(cat, app_id)));
      return t;
    }
    auto it = unknown.find(app_id);
    if (it == unknown.end()) it = unknown.emplace(std::string(app_id), to_compact(to_json(timeline_app(cat, app_id)))).first;
    return it->second;
  };
  auto opt = [](std::string& out, Stmt& s, int col) {
    if (s.is_null(col)) out += "null";
    else append_json_string(out, s.col_text(col));
  };
  std::string out = "[";
  out.reserve(1 << 16);
  // The members of to_json(TimelineItem), in its order.
  auto st = visit_timeline(db, day, [&](const Catalog& cat, const Row& r, Stmt& s) {
    // out holds only "[" before the first item, so every later item is preceded by a comma.
    if (out.size() > 1) out += ',';
    out += "{\"id\":";
    append_json_string(out, s.col_text(4));
    out += ",\"start\":";
    append_json_string(out, report_time::format_z(r.start));
    out += ",\"end\":";
    append_json_string(out, timeline_end(r, now));
    out += ",\"appInfo\":";
    out += app_text(cat, cat.find(r.app_id), r.app_id);
    // The category and title members are always written as null in this form.
    out += ",\"category\":null,\"productivityScore\":";
    append_f64(out, timeline_score(cat.find(r.app_id), r));
    out += r.idle == 1 ? ",\"isIdle\":true" : ",\"isIdle\":false";
    out += ",\"title\":null,\"domain\":";
    opt(out, s, 5);
    out += ",\"pageTitle\":";
    opt(out, s, 6);
    out += '}';
  });
  if (!st.ok()) return std::move(st).take_error();
  out += ']';
  return raw_json(out);
}

// The lock is scoped so that it is released before the log line is written.
Result<std::vector<HeatmapDay>> get_heatmap(Database& db, Day first, Day last) {
  std::vector<HeatmapDay> out;
  {
    auto guard = lock_with_digests(db, first, last);
    Conn& conn = guard.conn();
    LocalZone zone;
    if (first <= last) {
      auto cat = report_scan::load_catalog(conn);
      if (!cat.ok()) return std::move(cat).take_error();
      struct Cell {
        std::int64_t active = 0, idle = 0, focus = 0;
        bool rows = false;
      };
      // Each local date has 24 cells, and the cell of date d and hour h is at (d - first) * 24 +
      // h.
      std::vector<Cell> cells(static_cast<std::size_t>(last - first + 1) * 24);
      const bool digested = report_digest::visit(
          conn, zone, *cat, zone.day_start(first), zone.day_start(last + 1),
          [&](const report_digest::Slot& s) {
            if (s.day < first || s.day > last) return;
            auto& c = cells[static_cast<std::size_t>(s.day - first) * 24 + static_cast<std::size_t>(s.hour)];
            c.rows = c.rows || s.rows > 0;
            c.idle += s.idle_seconds;
            add_slot_apps(*cat, s, c.active, c.focus, nullptr);
          },
          nullptr);
      auto st = digested ? Status{}
                         : report_scan::scan(conn, zone, zone.day_start(first), zone.day_start(last + 1), "", "",
                                  [&](const Row& r, Stmt&) {
                                    if (r.day < first || r.day > last) return;
                                    auto& c = cells[static_cast<std::size_t>(r.day - first) * 24 + r.hour];
                                    c.rows = true;
                                    if (!r.seconds) return;
                                    if (r.idle == 0) {
                                      c.active += *r.seconds;
                                      if (app_is_focus(*cat, r.app_id)) c.focus += *r.seconds;
                                    } else if (r.idle == 1) {
                                      c.idle += *r.seconds;
                                    }
                                  });
      if (!st.ok()) return std::move(st).take_error();
      for (Day d = first; d <= last; ++d) {
        HeatmapDay hd;
        for (std::uint8_t h = 0; h < 24; ++h) {
          const auto& c = cells[static_cast<std::size_t>(d - first) * 24 + h];
          // Only hours with rows are listed, and a date with no such hour is left out entirely.
          if (c.rows) hd.hours.push_back(HeatmapHour{h, c.active, c.idle, share(c.focus, c.active)});
        }
        if (!hd.hours.empty()) {
          hd.date = report_time::format_day(d);
          out.push_back(std::move(hd));
        }
      }
    }
  }
  log::info(log::kDatabase, fmt::format("[Database] get_heatmap: {} - {}, found {} days",
                                       report_time::format_day(first), report_time::format_day(last), out.size()));
  return out;
}

Result<WeeklyReport> get_weekly_report(Database& db, Day week_start) {
  auto guard = lock_with_digests(db, week_start, week_start + 6);
  Conn& conn = guard.conn();
  LocalZone zone;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  const Day last = week_start + 6;
  SpanFigures fig(*cat, week_start, last);
  if (auto st = collect_span(conn, zone, *cat, week_start, last, fig); !st.ok()) return std::move(st).take_error();
  auto counts = range_counts(conn, week_start, last);
  if (!counts.ok()) return std::move(counts).take_error();
  WeeklyReport w;
  w.week_start = report_time::format_day(week_start);
  w.week_end = report_time::format_day(last);
  const std::int64_t a = fig.active(), f = fig.focus();
  w.total_active_sec = static_cast<std::uint64_t>(a);
  w.total_focus_sec = static_cast<std::uint64_t>(f);
  w.daily_breakdown = day_items(fig);
  // The averages divide by days with rows. n falls back to 1 when there are none, so an empty week
  // averages 0.
  const std::uint64_t n = w.daily_breakdown.empty() ? 1 : w.daily_breakdown.size();
  w.avg_daily_active_sec = w.total_active_sec / n;
  w.avg_daily_focus_sec = w.total_focus_sec / n;
  w.productivity_score = share(f, a);
  w.top_apps = top_apps(*cat, fig.apps, 10);
  w.category_breakdown = category_items(*cat, fig.apps, a);
  w.goals_completed = counts->goals;
  w.achievements_unlocked = counts->achievements;
  w.streak_days = counts->check_ins;
  return w;
}

Result<MonthlyReport> get_monthly_report(Database& db, std::int32_t year, std::uint32_t month) {
  // Years of the calendar that activity can have been recorded in.
  if (month < 1 || month > 12 || year < 1970 || year > 9999) return err("Invalid parameter name: 无效的年月");
  const Day first = report_time::day_from_ymd(year, month, 1);
  // December rolls over to January 1 of the next year, so last is always the month's final date.
  const Day next = month == 12 ? report_time::day_from_ymd(year + 1, 1, 1) : report_time::day_from_ymd(year, month + 1, 1);
  const Day last = next - 1;
  auto guard = lock_with_digests(db, first, last);
  Conn& conn = guard.conn();
  LocalZone zone;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  SpanFigures fig(*cat, first, last);
  if (auto st = collect_span(conn, zone, *cat, first, last, fig); !st.ok()) return std::move(st).take_error();
  auto counts = range_counts(conn, first, last);
  if (!counts.ok()) return std::move(counts).take_error();
  auto streak = conn.cached("SELECT COALESCE(MAX(length), 0) FROM streaks");
  if (!streak.ok()) return std::move(streak).take_error();
  auto step = streak->step();
  if (!step.ok()) return std::move(step).take_error();

  MonthlyReport m;
  m.year = year;
  m.month = month;
  const std::int64_t a = fig.active(), f = fig.focus();
  m.total_active_sec = static_cast<std::uint64_t>(a);
  m.total_focus_sec = static_cast<std::uint64_t>(f);
  // Unlike the weekly report, the monthly averages divide by every calendar day of the month,
  // recorded or not.
  const std::uint64_t days = static_cast<std::uint64_t>(last - first + 1);
  m.avg_daily_active_sec = m.total_active_sec / days;
  m.avg_daily_focus_sec = m.total_focus_sec / days;
  m.productivity_score = share(f, a);
  // Weeks by the local "%W" number (Monday first, 0 before the first Monday),
  // cut at the month's edges.
  std::map<std::uint32_t, std::pair<std::int64_t, std::int64_t>> weeks;
  for (std::size_t i = 0; i < fig.days.size(); ++i) {
    const auto& d = fig.days[i];
    if (d.rows == 0) continue;
    const Day day = first + static_cast<Day>(i);
    int y;
    unsigned mo, dd;
    report_time::ymd_from_day(day, y, mo, dd);
    const int yday = day - report_time::day_from_ymd(y, 1, 1);
    // Gives Monday 0 through Sunday 6. Day 4 (1970-01-05, a Monday) gives (4 + 7 + 3) % 7 = 0, and
    // the + 7 keeps a negative remainder in range.
    const int monday_based = ((day % 7) + 7 + 3) % 7;  // 1970-01-01 was a Thursday
    // 2026-01-01 is a Thursday: yday 0 and weekday 3 give (0 + 7 - 3) / 7 = week 0. Monday
    // 2026-01-05 gives (4 + 7 - 0) / 7 = week 1.
    const auto week = static_cast<std::uint32_t>((yday + 7 - monday_based) / 7);
    weeks[week].first += d.active;
    weeks[week].second += d.focus;
  }
  for (const auto& [num, wf] : weeks)
    m.weekly_breakdown.push_back(WeeklyBreakdownItem{num, static_cast<std::uint64_t>(wf.first),
                                                     static_cast<std::uint64_t>(wf.second), share(wf.second, wf.first)});
  m.top_apps = top_apps(*cat, fig.apps, 10);
  m.category_breakdown = category_items(*cat, fig.apps, a);
  m.goals_completed = counts->goals;
  m.achievements_unlocked = counts->achievements;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < fig.days.size(); ++i)
    if (fig.days[i].active > 0 && (!best || fig.days[i].active > fig.days[*best].active)) best = i;
  if (best) m.best_day = day_item(first + static_cast<Day>(*best), fig.days[*best]);
  m.total_check_ins = counts->check_ins;
  // A missing row from the streak query reads as 0.
  m.longest_streak = *step ? static_cast<std::int32_t>(streak->col_int(0)) : 0;
  return m;
}

Result<CustomRangeReport> get_custom_range_report(Database& db, Day first, Day last, std::string start_text,
                                                  std::string end_text) {
  auto guard = lock_with_digests(db, first, last);
  Conn& conn = guard.conn();
  LocalZone zone;
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  SpanFigures fig(*cat, first, last);
  if (auto st = collect_span(conn, zone, *cat, first, last, fig); !st.ok()) return std::move(st).take_error();
  CustomRangeReport r;
  r.start_date = std::move(start_text);
  r.end_date = std::move(end_text);
  const std::int64_t a = fig.active(), f = fig.focus();
  r.total_active_sec = static_cast<std::uint64_t>(a);
  r.total_focus_sec = static_cast<std::uint64_t>(f);
  // The score is capped at 1.0.
  r.productivity_score = std::min(share(f, a), 1.0);
  r.top_apps = top_apps(*cat, fig.apps, 10);
  r.category_breakdown = category_items(*cat, fig.apps, a);
  r.daily_breakdown = day_items(fig);
  return r;
}

Result<std::vector<AppDayTrend>> get_app_weekly_trend(Database& db, std::string_view app_id, SysTime now) {
  auto guard = db.lock();
  Conn& conn = guard.conn();
  LocalZone zone;
  const std::int64_t now_sec = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  // The window starts at the local date of the instant six times 86400 s before now.
  const Day from = zone.day_of(now_sec - 6 * 86400);
  std::string lo, hi;
  // Only lo is used. The widened range makes the query read some rows just before the window,
  // which the date check below drops.
  report_time::text_range(zone.day_start(from), zone.day_start(from + 1), lo, hi);
  // The application's index holds its rows in rowid order; no row of the
  // window has a smaller rowid than the first one the time index finds, so
  // that bound only skips older rows.
  auto stmt = conn.cached(
      "SELECT ts_start, ts_end FROM activity_events WHERE app_id = ?1 AND idle = 0 AND ts_start >= ?2 AND rowid >= "
      "(SELECT MIN(rowid) FROM activity_events INDEXED BY idx_events_ts_start WHERE ts_start >= ?2)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(app_id, lo);
  std::map<Day, std::pair<std::int64_t, bool>> days;
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    auto start_text = stmt->col_text(0);
    auto start = report_time::parse_stored_time(start_text);
    if (!start) continue;
    const Day d = zone.day_of(start->sec);
    // Rows whose local date is before the window are dropped.
    if (d < from) continue;
    auto& e = days[d];
    e.second = true;
    // An unreadable end still puts the day in the result, but adds no seconds to it.
    if (auto end = report_time::parse_stored_time(stmt->col_text(1))) e.first += std::max<std::int64_t>(0, end->sec - start->sec);
  }
  std::vector<AppDayTrend> out;
  for (const auto& [d, e] : days) out.push_back(AppDayTrend{report_time::format_day(d), e.first});
  return out;
}

namespace {

// readable marks a group with at least one readable duration. Groups without one are left out of
// the statistics.
struct WebGroup {
  std::int64_t seconds = 0;
  std::int64_t visits = 0;
  bool readable = false;
};

bool blank_title(std::string_view s) {
  // TRIM removes spaces only.
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// Key is the domain text for domain statistics, or a pair of domain and page title for page
// statistics. The SQL filter is handed to the scan with the extra columns url_domain and
// page_title.
template <class Key>
Status collect_web(Database& db, Day first, Day last, bool pages, std::map<Key, WebGroup>& groups) {
  if (last < first) return {};
  auto guard = db.lock();
  Conn& conn = guard.conn();
  LocalZone zone;
  return report_scan::scan(conn, zone, zone.day_start(first), zone.day_start(last + 1), "url_domain, page_title",
                           pages ? "url_domain IS NOT NULL AND idle = 0 AND page_title IS NOT NULL"
                                 : "url_domain IS NOT NULL AND idle = 0",
                           [&](const Row& r, Stmt& s) {
                             if (r.day < first || r.day > last || r.idle != 0) return;
                             std::string domain = s.col_text(4);
                             Key key;
                             if constexpr (std::is_same_v<Key, std::string>) {
                               key = std::move(domain);
                             } else {
                               std::string title = s.col_text(5);
                               // Titles made only of spaces are skipped, as are empty ones.
                               if (blank_title(title)) return;
                               key = Key{std::move(domain), std::move(title)};
                             }
                             auto& g = groups[key];
                             // Every matching row counts as a visit, even when its length is
                             // unreadable.
                             ++g.visits;
                             if (r.seconds) {
                               g.seconds += *r.seconds;
                               g.readable = true;
                             }
                           });
}

}  // namespace

Result<std::vector<PageStat>> get_page_stats(Database& db, Day first, Day last) {
  std::map<std::pair<std::string, std::string>, WebGroup> groups;
  if (auto st = collect_web(db, first, last, true, groups); !st.ok()) return std::move(st).take_error();
  std::vector<PageStat> out;
  for (auto& [k, g] : groups)
    if (g.readable) out.push_back(PageStat{k.first, k.second, g.seconds, g.visits});
  // Groups come out of the map in key order, and stable_sort keeps that order among equal
  // durations.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.duration_seconds > b.duration_seconds; });
  return out;
}

Result<std::vector<DomainStat>> get_domain_stats(Database& db, Day first, Day last) {
  std::map<std::string, WebGroup> groups;
  if (auto st = collect_web(db, first, last, false, groups); !st.ok()) return std::move(st).take_error();
  std::vector<DomainStat> out;
  for (auto& [k, g] : groups)
    if (g.readable) out.push_back(DomainStat{k, g.seconds, g.visits});
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.duration_seconds > b.duration_seconds; });
  return out;
}

Result<DayTotals> get_day_totals(Conn& conn, std::string_view date) {
  DayTotals t;
  // parse_day is lenient: "2026-3-1" parses, but formats back as "2026-03-01", so the check below
  // sends it back with zero totals.
  auto day = report_time::parse_day(date);
  // Only a zero-padded date names a local date; any other text matches no event.
  if (!day.ok() || report_time::format_day(*day) != date) return t;
  LocalZone zone;
  // Runs on the caller's connection, which is expected to be under the caller's lock.
  auto cat = report_scan::load_catalog(conn);
  if (!cat.ok()) return std::move(cat).take_error();
  if (auto st = collect_day_totals(conn, zone, *cat, *day, t); !st.ok()) return std::move(st).take_error();
  return t;
}

Result<DayTotals> get_today_totals(Database& db, SysTime now) {
  const Day today = local_today(now);
  // Digests for today are prepared under this lock before the totals are read through the same
  // connection.
  auto guard = lock_with_digests(db, today, today);
  Conn& conn = guard.conn();
  return get_day_totals(conn, report_time::format_day(today));
}

}  // namespace dw

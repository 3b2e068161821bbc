#include "database/achievements.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "database/activity_metrics.h"
#include "database/report_digest.h"
#include "database/row_mapping.h"
#include "database/row_reader.h"
#include "database/tracking.h"
#include "lib/log.h"

namespace dw {
namespace {

constexpr const char* kAchievementColumns =
    "a.achievement_id, a.name, a.description, a.icon, a.category, a.condition_type, a.condition_metric, "
    "a.condition_value, a.points, a.rarity, a.hidden, a.start_date, a.end_date";
// A list of achievements selects the rowid after kAchievementColumns, to name
// a row it leaves out.
constexpr int kAchievementRowid = 13;

Status seed_on(Conn& conn) {
  auto stmt = conn.prepare(
      "INSERT OR IGNORE INTO achievements (achievement_id, name, description, icon, category, condition_type, "
      "condition_metric, condition_value, points, rarity, hidden, start_date, end_date) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  for (const auto& e : achievement_catalogue()) {
    auto opt = [](const char* s) { return s ? std::optional<std::string_view>(s) : std::nullopt; };
    DW_TRY(stmt->bind_all(e.achievement_id, e.name, e.description, e.icon, enum_name(e.category),
                          enum_name(e.condition_type), e.condition_metric, e.condition_value, e.points, e.rarity,
                          e.category == AchievementCategory::hidden, opt(e.start_date), opt(e.end_date))
                   .run());
    DW_TRY(stmt->reset());
  }
  return {};
}

void seed_or_log(Conn& conn) {
  if (auto st = seed_on(conn); !st.ok()) log::warn(log::kDatabase, fmt::format("写入成就目录失败: {}", st.error()));
}

Result<std::vector<Achievement>> get_achievements_on(Conn& conn) {
  auto stmt = conn.prepare(fmt::format("SELECT {}, a.rowid FROM achievements a ORDER BY a.points ASC, a.rowid ASC",
                                       kAchievementColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  return collect_rows(*stmt, map_achievement_row, RowSource("achievements", RowidColumn{kAchievementRowid}));
}

Result<std::vector<UserAchievement>> get_user_achievements_on(Conn& conn, SysTime now) {
  auto stmt = conn.prepare("SELECT achievement_id, unlocked_at, progress, notified, rowid FROM user_achievements");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return collect_rows(
      *stmt,
      [now](const Stmt& row) -> Result<UserAchievement> {
        UserAchievement u;
        std::string unlocked;
        DW_READ(u.achievement_id, row_text(row, 0));
        DW_READ(unlocked, row_text(row, 1));
        u.unlocked_at = parse_stored_timestamp_or(unlocked, now);
        DW_READ(u.progress, row_small_int(row, 2));
        DW_READ(u.notified, row_stored_flag(row, 3));
        return u;
      },
      RowSource("user_achievements", RowidColumn{4}));
}

Status unlock_on(Conn& conn, std::string_view id, SysTime now) {
  auto stmt = conn.prepare(
      "INSERT INTO user_achievements (achievement_id, unlocked_at, progress, notified) VALUES (?1, ?2, 100, 0) "
      "ON CONFLICT(achievement_id) DO UPDATE SET progress = 100, unlocked_at = CASE WHEN "
      "user_achievements.progress < 100 THEN excluded.unlocked_at ELSE user_achievements.unlocked_at END");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(id, timestamp_stored_text(now)).run();
}

Status progress_on(Conn& conn, std::string_view id, std::int32_t progress, SysTime now) {
  auto stmt = conn.prepare(
      "INSERT INTO user_achievements (achievement_id, unlocked_at, progress, notified) VALUES (?1, ?2, ?3, 0) "
      "ON CONFLICT(achievement_id) DO UPDATE SET progress = CASE WHEN user_achievements.progress < 100 THEN "
      "MAX(user_achievements.progress, excluded.progress) ELSE user_achievements.progress END");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(id, timestamp_stored_text(now), std::min(progress, 99)).run();
}

Result<std::vector<Achievement>> unnotified_on(Conn& conn) {
  auto stmt = conn.prepare(fmt::format(
      "SELECT {}, a.rowid FROM achievements a JOIN user_achievements ua ON a.achievement_id = ua.achievement_id "
      "WHERE ua.progress >= 100 AND ua.notified = 0 ORDER BY a.points ASC, a.rowid ASC",
      kAchievementColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  return collect_rows(*stmt, map_achievement_row, RowSource("achievements", RowidColumn{kAchievementRowid}));
}

Status mark_on(Conn& conn, std::string_view id) {
  auto stmt = conn.prepare("UPDATE user_achievements SET notified = 1 WHERE achievement_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind(1, id).run();
}

Result<std::int64_t> count_on(Conn& conn, const char* sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  if (!*more) return std::int64_t{0};
  return row_int(*stmt, 0);
}

std::string day_before(const Date& d, int k) { return date_text(Date{date::sys_days(d) - date::days(k)}); }

// Metrics that measure one local day (the day of the run, or a past day being
// settled); the others measure all of the history, or none of it.
bool measures_a_day(const Achievement& a) {
  static const std::set<std::string, std::less<>> whole = {
      "first_track", "first_goal", "usage_days", "night_focus", "total_active_sec",
      "custom_categories", "unlocked_count", "new_year_active"};
  if (a.condition_metric == "focus_sec") return a.condition_type == ConditionType::single_day;
  if (whole.count(a.condition_metric)) return false;
  return a.condition_metric.rfind("cat_", 0) == 0 || a.condition_metric.rfind("app_", 0) == 0 ||
         a.condition_metric == "active_sec" || a.condition_metric == "efficiency" ||
         a.condition_metric == "weekend_focus" || a.condition_metric == "focus_session" ||
         a.condition_metric == "active_streak" || a.condition_metric == "early_start" ||
         a.condition_metric == "efficiency_streak" || a.condition_metric == "goal_streak" ||
         a.condition_metric == "perfect_week" || a.condition_metric == "comeback";
}

// What one evaluation run measures, read once and only when an entry needs it.
class Measures {
 public:
  // `keep` holds the decoded digests between runs.
  Measures(Conn& conn, Database* keep) : conn_(conn), keep_(keep) {}

  // Entries unlocked by this run before the next one is measured: the
  // measures read the database as it was before the run wrote anything.
  void set_unlocked_since_read(std::int64_t n) { unlocked_since_read_ = n; }

  // The entry's metric as measured on local date `day` (the day metrics of
  // that day; the whole-history metrics as they stand).
  Result<std::int64_t> value(const Achievement& a, Date day) {
    const std::string& m = a.condition_metric;
    if (m == "first_track") return flag(count_on(conn_, "SELECT EXISTS(SELECT 1 FROM activity_events WHERE idle = 0)"));
    if (m == "first_goal") return flag(count_on(conn_, "SELECT EXISTS(SELECT 1 FROM goals)"));
    if (m == "focus_sec") {
      if (a.condition_type == ConditionType::cumulative) return all_days([](const DayActivity& d) { return d.focus_sec; });
      if (a.condition_type == ConditionType::single_day)
        return on_day(day, [](const DayActivity& d) { return d.focus_sec; });
      return std::int64_t{0};
    }
    if (m == "usage_days") {
      auto h = history();
      if (!h.ok()) return std::move(h).take_error();
      return static_cast<std::int64_t>((*h)->size());
    }
    if (m == "active_sec") return on_day(day, [](const DayActivity& d) { return d.active_sec; });
    if (m == "efficiency")
      return on_day(day, [](const DayActivity& d) { return truncate_saturating<std::int64_t>(d.efficiency_percent()); });
    if (m == "app_vscode") return on_day(day, [](const DayActivity& d) { return d.vscode_sec; });
    if (m == "cat_dev" || m == "cat_design" || m == "cat_comm" || m == "cat_browse")
      return on_day(day, [&m](const DayActivity& d) {
        auto it = d.category_sec.find(m);
        return it == d.category_sec.end() ? std::int64_t{0} : it->second;
      });
    if (m == "app_count")
      return on_day(day, [](const DayActivity& d) { return static_cast<std::int64_t>(d.apps.size()); });
    if (m == "cat_count")
      return on_day(day, [](const DayActivity& d) { return static_cast<std::int64_t>(d.category_sec.size()); });
    if (m == "night_focus") return all_days([](const DayActivity& d) { return d.night_focus_sec; });
    if (m == "total_active_sec") return all_days([](const DayActivity& d) { return d.active_sec; });
    if (m == "custom_categories") return count_on(conn_, "SELECT COUNT(DISTINCT category_id) FROM user_app_categories");
    if (m == "unlocked_count") {
      auto n = count_on(conn_, "SELECT COUNT(*) FROM user_achievements WHERE progress >= 100");
      if (!n.ok()) return n;
      return *n + unlocked_since_read_;
    }
    if (m == "new_year_active") {
      auto h = history();
      if (!h.ok()) return std::move(h).take_error();
      for (const auto& [date, d] : **h)
        if (date.size() == 10 && date.compare(4, 6, "-01-01") == 0) return std::int64_t{1};
      return std::int64_t{0};
    }
    if (m == "weekend_focus") {
      const unsigned wd = date::weekday(date::sys_days(day)).c_encoding();
      if (wd != 0 && wd != 6) return std::int64_t{0};
      return on_day(day, [](const DayActivity& d) { return d.focus_sec; });
    }
    if (m == "focus_session") {
      auto t = day_spans(day);
      if (!t.ok()) return std::move(t).take_error();
      return longest_focus_run((*t)->focus_spans);
    }
    if (m == "active_streak") return day_run(day, [](const DayActivity& d) { return d.any_active; });
    if (m == "early_start")
      return day_run(day, [](const DayActivity& d) { return d.first_hour >= 0 && d.first_hour < 8; });
    if (m == "efficiency_streak")
      return day_run(day, [](const DayActivity& d) {
        return d.active_sec > 0 && static_cast<double>(d.focus_sec) / static_cast<double>(d.active_sec) >= 0.7;
      });
    if (m == "goal_streak" || m == "perfect_week") return goal_run(day);
    if (m == "comeback") return comeback(day);
    log::warn(log::kDatabase, fmt::format("未知的成就指标: {}", m));
    return std::int64_t{0};
  }

  // The local dates with active time, oldest first.
  Result<const std::map<std::string, DayActivity>*> history() {
    if (!history_) {
      auto h = scan_history(conn_, keep_);
      if (!h.ok()) return std::move(h).take_error();
      history_ = std::move(*h);
    }
    return &*history_;
  }

 private:
  static Result<std::int64_t> flag(Result<std::int64_t> r) {
    if (!r.ok()) return r;
    return std::int64_t{*r > 0 ? 1 : 0};
  }

  Result<const DayActivity*> day_spans(Date day) {
    auto it = days_.find(date_text(day));
    if (it == days_.end()) {
      auto d = scan_day(conn_, date_text(day), /*keep_focus_spans=*/true);
      if (!d.ok()) return std::move(d).take_error();
      it = days_.emplace(date_text(day), std::move(*d)).first;
    }
    return &it->second;
  }

  template <class F>
  Result<std::int64_t> on_day(Date day, F&& pick) {
    auto d = day_spans(day);
    if (!d.ok()) return std::move(d).take_error();
    return static_cast<std::int64_t>(pick(**d));
  }

  template <class F>
  Result<std::int64_t> all_days(F&& pick) {
    auto h = history();
    if (!h.ok()) return std::move(h).take_error();
    std::int64_t total = 0;
    for (const auto& [date, d] : **h) total += pick(d);
    return total;
  }

  // Consecutive local dates back from `day` that pass; 0 when `day` fails.
  Result<std::int64_t> day_run(Date day, const std::function<bool(const DayActivity&)>& passes) {
    auto h = history();
    if (!h.ok()) return std::move(h).take_error();
    std::int64_t n = 0;
    for (;; ++n) {
      auto it = (*h)->find(day_before(day, static_cast<int>(n)));
      if (it == (*h)->end() || !passes(it->second)) return n;
    }
  }

  Result<std::int64_t> goal_run(Date day) {
    if (!completed_goals_) {
      auto enabled = count_on(conn_, "SELECT COUNT(*) FROM goals WHERE enabled = 1");
      if (!enabled.ok()) return enabled;
      auto stmt = conn_.prepare("SELECT date, COUNT(*) FROM goal_progress WHERE completed = 1 GROUP BY date");
      if (!stmt.ok()) return std::move(stmt).take_error();
      std::map<std::string, std::int64_t> completed;
      for (;;) {
        auto more = stmt->step();
        if (!more.ok()) return std::move(more).take_error();
        if (!*more) break;
        if (stmt->column_type(0) == SQLITE_TEXT) completed[stmt->col_text(0)] = stmt->col_int(1);
      }
      enabled_goals_ = *enabled;
      completed_goals_ = std::move(completed);
    }
    if (enabled_goals_ < 1) return std::int64_t{0};
    std::int64_t n = 0;
    for (;; ++n) {
      auto it = completed_goals_->find(day_before(day, static_cast<int>(n)));
      if (it == completed_goals_->end() || it->second < enabled_goals_) return n;
    }
  }

  Result<std::int64_t> comeback(Date day) {
    auto h = history();
    if (!h.ok()) return std::move(h).take_error();
    const std::string day_text = date_text(day);
    if (!(*h)->count(day_text)) return std::int64_t{0};
    // The first active day ever is a start, not a return.
    if ((*h)->begin()->first >= day_text) return std::int64_t{0};
    int idle_days = 0;
    while (idle_days < 400 && !(*h)->count(day_before(day, idle_days + 1))) ++idle_days;
    return std::int64_t{idle_days >= 3 ? 1 : 0};
  }

  Conn& conn_;
  Database* keep_;
  std::optional<std::map<std::string, DayActivity>> history_;
  std::map<std::string, DayActivity> days_;
  std::optional<std::map<std::string, std::int64_t>> completed_goals_;
  std::int64_t enabled_goals_ = 0;
  std::int64_t unlocked_since_read_ = 0;
};

// The settings entry holding the last local date whose day metrics have been
// settled: a run on a later day also measures the active days after it, so
// that time recorded before midnight still counts for the day it belongs to
// when no run happened before the date changed.
constexpr std::string_view kSettledKey = "achievements_settled_through";
// How many past active days one run settles at most (a long pause leaves no
// active days behind; a first run settles none).
constexpr std::size_t kMaxSettledDays = 31;

Result<std::optional<std::string>> settled_through(Conn& conn) {
  auto stmt = conn.prepare("SELECT value FROM settings WHERE key = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind(1, kSettledKey);
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  if (!*more || stmt->column_type(0) != SQLITE_TEXT) return std::optional<std::string>{};
  return std::optional<std::string>{stmt->col_text(0)};
}

}  // namespace

std::int32_t achievement_progress(std::int64_t value, std::int64_t target) {
  double p = static_cast<double>(value) / static_cast<double>(target) * 100.0;
  std::int32_t whole = truncate_saturating<std::int32_t>(p);
  if (whole < 1) return 0;
  return std::min(whole, 99);
}

bool in_season(std::string_view today, std::optional<std::string_view> start, std::optional<std::string_view> end) {
  if (!start || !end || start->empty() || end->empty()) return true;
  if (*start <= *end) return *start <= today && today <= *end;
  return today >= *start || today <= *end;
}

Status seed_achievements(Database& db) {
  auto g = db.lock();
  return seed_on(g.conn());
}

Result<std::vector<Achievement>> get_achievements(Database& db) {
  auto g = db.lock();
  return get_achievements_on(g.conn());
}

Result<std::vector<UserAchievement>> get_user_achievements(Database& db, SysTime now) {
  auto g = db.lock();
  return get_user_achievements_on(g.conn(), now);
}

Result<std::vector<AchievementWithStatus>> get_achievements_with_status(Database& db, SysTime now) {
  auto g = db.lock();
  Conn& conn = g.conn();
  seed_or_log(conn);
  auto catalogue = get_achievements_on(conn);
  if (!catalogue.ok()) return std::move(catalogue).take_error();
  auto rows = get_user_achievements_on(conn, now);
  if (!rows.ok()) return std::move(rows).take_error();
  std::unordered_map<std::string, const UserAchievement*> by_id;
  for (const auto& r : *rows) by_id.emplace(r.achievement_id, &r);
  std::vector<AchievementWithStatus> out;
  out.reserve(catalogue->size());
  for (auto& a : *catalogue) {
    AchievementWithStatus s;
    if (auto it = by_id.find(a.achievement_id); it != by_id.end()) {
      s.progress = it->second->progress;
      s.unlocked = s.progress >= 100;
      if (s.unlocked) s.unlocked_at = it->second->unlocked_at;
    }
    s.achievement = std::move(a);
    out.push_back(std::move(s));
  }
  return out;
}

Status unlock_achievement(Database& db, std::string_view achievement_id, SysTime now) {
  auto g = db.lock();
  return unlock_on(g.conn(), achievement_id, now);
}

Status update_achievement_progress(Database& db, std::string_view achievement_id, std::int32_t progress, SysTime now) {
  auto g = db.lock();
  return progress_on(g.conn(), achievement_id, progress, now);
}

Result<std::vector<Achievement>> get_unnotified_achievements(Database& db) {
  auto g = db.lock();
  return unnotified_on(g.conn());
}

Status mark_achievement_notified(Database& db, std::string_view achievement_id) {
  auto g = db.lock();
  return mark_on(g.conn(), achievement_id);
}

Result<std::vector<std::string>> evaluate_achievements(Database& db, SysTime now) {
  {
    auto g = db.lock();
    seed_or_log(g.conn());
  }
  // Measured on a read connection, so that the writer (the tracker's tick
  // among others) never waits for the history to be read; the results are
  // written under the write lock afterwards.
  struct Outcome {
    std::string achievement_id;
    bool reached = false;
    std::int32_t progress = 0;
  };
  std::vector<Outcome> outcomes;
  const Date today = local_date(now);
  const std::string yesterday = day_before(today, 1);
  std::optional<std::string> settled;
  {
    auto g = db.read();
    Conn& conn = g.conn();
    auto catalogue = get_achievements_on(conn);
    if (!catalogue.ok()) return std::move(catalogue).take_error();
    auto rows = get_user_achievements_on(conn, now);
    if (!rows.ok()) return std::move(rows).take_error();
    std::unordered_map<std::string, std::int32_t> progress;
    for (const auto& r : *rows) progress[r.achievement_id] = r.progress;
    auto stored = settled_through(conn);
    if (!stored.ok()) return std::move(stored).take_error();
    settled = *stored;

    Measures measures(conn, &db);
    // The days a day metric is measured on: the active days not yet settled
    // (after the stored date, before today), then today.
    std::vector<Date> days;
    if (settled && *settled < yesterday) {
      auto h = measures.history();
      if (!h.ok()) return std::move(h).take_error();
      for (auto it = (*h)->upper_bound(*settled); it != (*h)->end() && it->first < date_text(today); ++it)
        if (auto d = parse_date(it->first); d.ok()) days.push_back(*d);
      if (days.size() > kMaxSettledDays) days.erase(days.begin(), days.end() - kMaxSettledDays);
    }
    days.push_back(today);

    std::int64_t reached = 0;
    for (const auto& a : *catalogue) {
      if (auto it = progress.find(a.achievement_id); it != progress.end() && it->second > 99) continue;
      auto start = a.start_date ? std::optional<std::string_view>(*a.start_date) : std::nullopt;
      auto end = a.end_date ? std::optional<std::string_view>(*a.end_date) : std::nullopt;
      measures.set_unlocked_since_read(reached);
      // A day metric takes its best day; the others are measured once, today.
      std::optional<std::int64_t> best;
      bool failed = false;
      for (std::size_t i = measures_a_day(a) ? 0 : days.size() - 1; i < days.size(); ++i) {
        if (!in_season(date_text(days[i]).substr(5), start, end)) continue;
        auto value = measures.value(a, days[i]);
        if (!value.ok()) {
          // A broken query is no measurement: the entry keeps its standing.
          log::warn(log::kDatabase, fmt::format("成就指标查询失败 {}: {}", a.achievement_id, value.error()));
          failed = true;
          break;
        }
        best = std::max(best.value_or(*value), *value);
      }
      if (failed || !best) continue;
      if (a.condition_value == 0) continue;
      Outcome o{a.achievement_id, *best >= a.condition_value, 0};
      if (o.reached)
        ++reached;
      else
        o.progress = achievement_progress(*best, a.condition_value);
      outcomes.push_back(std::move(o));
    }
  }
  report_digest::store_pending(db);

  auto g = db.lock();
  Conn& conn = g.conn();
  // An entry another run unlocked meanwhile is not reported twice.
  auto rows = get_user_achievements_on(conn, now);
  if (!rows.ok()) return std::move(rows).take_error();
  std::unordered_map<std::string, std::int32_t> progress;
  for (const auto& r : *rows) progress[r.achievement_id] = r.progress;
  std::vector<std::string> unlocked;
  for (const auto& o : outcomes) {
    if (auto it = progress.find(o.achievement_id); it != progress.end() && it->second > 99) continue;
    if (o.reached) {
      if (auto st = unlock_on(conn, o.achievement_id, now); !st.ok()) {
        log::warn(log::kDatabase, fmt::format("解锁成就失败 {}: {}", o.achievement_id, st.error()));
        continue;
      }
      unlocked.push_back(o.achievement_id);
    } else if (auto st = progress_on(conn, o.achievement_id, o.progress, now); !st.ok()) {
      log::warn(log::kDatabase, fmt::format("更新成就进度失败 {}: {}", o.achievement_id, st.error()));
    }
  }
  // Every day before today is settled now. A date ahead of the clock (the
  // clock was set back) is replaced too, so that a wrong date once set never
  // stops the settling.
  if (settled != yesterday) {
    auto stmt = conn.prepare(
        "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!stmt.ok() || !stmt->bind_all(kSettledKey, yesterday).run().ok())
      log::warn(log::kDatabase, "记录成就结算日期失败");
  }
  return unlocked;
}

namespace {

// Everything the evaluation reads, in a form cheap to read on every check:
// today's date; the event the tracker grew last with its end to the minute;
// the events' count, newest row and the newest event begun by now with its
// end to the minute (a restore adds rows; an edit may grow one); the
// applications, rules and pins that attribute time to categories; the goals
// and completed goal days that goal runs count; the unlocks that unlock counts
// count. Equal marks mean an evaluation would find what the last one found,
// within the minute: a threshold crossed is announced by the first check of a
// later minute.
Result<std::string> evaluation_mark(Database& db, SysTime now) {
  auto g = db.read();
  auto stmt = g->prepare(
      "SELECT (SELECT events FROM event_totals), "
      "(SELECT COALESCE(MAX(rowid), 0) FROM activity_events), "
      "(SELECT ts_start || '/' || substr(ts_end, 1, 16) || '/' || idle || '/' || app_id FROM activity_events "
      "  WHERE ts_start <= ?1 ORDER BY ts_start DESC LIMIT 1), "
      "(SELECT COUNT(*) || '/' || COALESCE(MAX(rowid), 0) FROM apps), "
      "(SELECT group_concat(rule_id || ':' || match_type || ':' || pattern || ':' || IFNULL(category_id, '') || ':' "
      "  || enabled, char(30)) FROM rules), "
      "(SELECT group_concat(app_id || ':' || category_id, char(30)) FROM user_app_categories), "
      "(SELECT COUNT(*) || '/' || COALESCE(SUM(enabled), 0) FROM goals), "
      "(SELECT group_concat(goal_id || ':' || date, char(30)) FROM goal_progress WHERE completed = 1), "
      "(SELECT COUNT(*) FROM user_achievements WHERE progress >= 100), "
      "(SELECT COUNT(*) FROM achievements)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  // A row stamped ahead of the clock (a clock that ran fast, or rows from
  // such a device) would otherwise stand for the newest event for days.
  stmt->bind(1, timestamp_stored_text(now));
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  std::string mark = date_text(local_date(now)) + '|' + last_grown_event(db);
  for (int i = 0; i < stmt->column_count(); ++i) {
    mark += '|';
    if (!stmt->is_null(i)) mark += stmt->col_text(i);
  }
  return mark;
}

struct EvaluatedMark {
  std::mutex mutex;
  std::string mark;
};

}  // namespace

Result<std::vector<Achievement>> check_and_notify_achievements(Database& db, SysTime now) {
  // Called every half minute: the evaluation runs only when something it
  // measures has moved since the last run.
  auto mark = evaluation_mark(db, now);
  auto last = db.memo<EvaluatedMark>("achievements.evaluated");
  bool same = false;
  if (mark.ok()) {
    std::lock_guard<std::mutex> g(last->mutex);
    same = last->mark == *mark;
  }
  if (!same) {
    if (auto r = evaluate_achievements(db, now); !r.ok()) {
      log::warn(log::kDatabase, fmt::format("评估成就失败: {}", r.error()));
    } else if (mark.ok()) {
      // The mark read before the run: a change during it leads to another.
      std::lock_guard<std::mutex> g(last->mutex);
      last->mark = *mark;
    }
  }
  // Listing and marking under one hold: two overlapping calls never both
  // return the same unlock.
  auto g = db.lock();
  auto list = unnotified_on(g.conn());
  if (!list.ok()) return std::move(list).take_error();
  for (const auto& a : *list) (void)mark_on(g.conn(), a.achievement_id);
  return list;
}

}  // namespace dw

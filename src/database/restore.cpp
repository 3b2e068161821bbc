/*
 * Merges a page of restored records into the local SQLite database, one table at a time. Most
 * tables go through merge_table, which takes the database lock, opens one transaction and runs a
 * prepared upsert or INSERT OR IGNORE for each record, counting as its Count asks. Each table's
 * SQL decides which side wins a conflict, usually by comparing one column. Events follow their own
 * path: three insert triggers are set aside for the page, and the digests, event count and
 * per-application totals they would keep are updated by hand. import_restore_data runs every table
 * present in a fixed order, stops at the first error and settles checkpoints before returning.
 */
#include "database/restore.h"

#include "database/report_time.h"
#include "database/schema.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace dw {
namespace {

// statements counts every record that was run, even when its upsert left the stored row as it was;
// changes counts only records that changed at least one row, so duplicates skipped by INSERT OR
// IGNORE are not counted.
enum class Count { statements, changes };

// One table: one lock, one transaction, one statement per record.
template <class T, class Bind>
Result<std::uint64_t> merge_table(Database& db, const std::vector<T>& records, const char* sql, Count count,
                                  Bind bind) {
  // The guard holds the lock for the whole transaction and is where the connection comes from, so
  // no other writer runs between this table's statements.
  auto guard = db.lock();
  // Whatever the lambda returns, an error included, becomes this function's result, so the whole
  // list for one table is written inside a single transaction.
  return with_transaction(guard.conn(), [&](Conn& conn) -> Result<std::uint64_t> {
    std::uint64_t counter = 0;
    // An empty list returns 0 before anything is prepared.
    if (records.empty()) return counter;
    auto stmt = conn.prepare(sql);
    if (!stmt.ok()) return std::move(stmt).take_error();
    for (const auto& r : records) {
      // Each record rebinds every parameter before the run, so nothing from the previous record
      // carries over.
      bind(*stmt, r);
      DW_TRY(stmt->run());
      // Example: three records where one id already exists give 3 with Count::statements, but 2
      // with Count::changes under INSERT OR IGNORE, because the skipped insert reports no change.
      if (count == Count::statements || conn.changes() >= 1) ++counter;
      // The statement must be reset before it can be bound and run again for the next record.
      DW_TRY(stmt->reset());
    }
    return counter;
  });
}

}  // namespace

// Upsert on app_id. Incoming names always replace the stored ones, but the bundle, exe and desktop
// fields replace them only when the incoming value is non-NULL. icon_path is not in the update
// set, so an existing row keeps its icon, and a new row starts with NULL.
Result<std::uint64_t> restore_apps(Database& db, const std::vector<RestoreApp>& records) {
  return merge_table(db, records,
                     "INSERT INTO apps (app_id, process_name, display_name, icon_path, bundle_id, bundle_path, "
                     "exe_path, desktop_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                     "ON CONFLICT(app_id) DO UPDATE SET "
                     "process_name = excluded.process_name, "
                     "display_name = excluded.display_name, "
                     "bundle_id = COALESCE(excluded.bundle_id, apps.bundle_id), "
                     "bundle_path = COALESCE(excluded.bundle_path, apps.bundle_path), "
                     "exe_path = COALESCE(excluded.exe_path, apps.exe_path), "
                     "desktop_id = COALESCE(excluded.desktop_id, apps.desktop_id)",
                     Count::statements, [](Stmt& s, const RestoreApp& r) {
                       // An icon path names a file of the machine that sent it: a restored
                       // application keeps its own icon, or waits for the icon refresh.
                       s.bind_all(r.app_id, r.process_name, r.display_name, std::optional<std::string>(), r.bundle_id,
                                  r.bundle_path, r.exe_path, r.desktop_id);
                     });
}

// Upsert on category_id in which the incoming record replaces every stored column; sort_order is
// widened to 64 bits for binding.
Result<std::uint64_t> restore_categories(Database& db, const std::vector<RestoreCategory>& records) {
  return merge_table(db, records,
                     "INSERT INTO categories (category_id, name, color, score_default, icon, description, "
                     "is_custom, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                     "ON CONFLICT(category_id) DO UPDATE SET "
                     "name = excluded.name, color = excluded.color, "
                     "score_default = excluded.score_default, icon = excluded.icon, "
                     "description = excluded.description, is_custom = excluded.is_custom, "
                     "sort_order = excluded.sort_order",
                     Count::statements, [](Stmt& s, const RestoreCategory& r) {
                       // The eight values are bound in column order to ?1 through ?8.
                       s.bind_all(r.category_id, r.name, r.color, r.score_default, r.icon, r.description,
                                  r.is_custom, static_cast<std::int64_t>(r.sort_order));
                     });
}

// On conflict the local row wins: category_id and updated_at stay as stored, created_at is never
// touched, and custom_name is filled from the incoming record only when the local one is NULL. The
// record still counts, because Count::statements counts it either way.
Result<std::uint64_t> restore_user_app_categories(Database& db, const std::vector<RestoreUserAppCategory>& records) {
  return merge_table(db, records,
                     "INSERT INTO user_app_categories (app_id, category_id, custom_name, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(app_id) DO UPDATE SET "
                     "category_id = user_app_categories.category_id, "
                     "custom_name = COALESCE(user_app_categories.custom_name, excluded.custom_name), "
                     "updated_at = user_app_categories.updated_at",
                     Count::statements, [](Stmt& s, const RestoreUserAppCategory& r) {
                       // Both timestamps are bound as received and are used only when the app has
                       // no row yet.
                       s.bind_all(r.app_id, r.category_id, r.custom_name, r.created_at, r.updated_at);
                     });
}

// Upsert on rule_id in which every incoming column replaces the stored one.
Result<std::uint64_t> restore_rules(Database& db, const std::vector<RestoreRule>& records) {
  return merge_table(db, records,
                     "INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                     "ON CONFLICT(rule_id) DO UPDATE SET "
                     "match_type = excluded.match_type, pattern = excluded.pattern, "
                     "category_id = excluded.category_id, "
                     "productivity_score = excluded.productivity_score, "
                     "enabled = excluded.enabled",
                     Count::statements, [](Stmt& s, const RestoreRule& r) {
                       // The rules feed writes a rule without category as "": store it as
                       // NULL again (as adding a rule does), since no category has the
                       // empty id and the reference would refuse the whole table.
                       const bool no_category = !r.category_id || r.category_id->empty();
                       // bind_all binds category_id as it arrives, an empty string included, so
                       // the NULL override has to come after it.
                       s.bind_all(r.rule_id, r.match_type, r.pattern, r.category_id, r.productivity_score,
                                  r.enabled);
                       // Parameter 4 is category_id. Example: a category_id of "" sets
                       // no_category, and the rule is stored with NULL.
                       if (no_category) s.bind(4, nullptr);
                     });
}

namespace {

// These are the event insert triggers whose work restore_events does once per page:
// drop_digests_of for report_buckets, the event_totals update, and the app_totals writes.
constexpr std::array<const char*, 3> kEventInsertTriggers = {"report_buckets_event_insert", "event_totals_insert",
                                                            "app_totals_event_insert"};

// Drops the stored report digest of every hour bucket holding one of the
// start texts, which must be sorted.
Status drop_digests_of(Conn& conn, const std::vector<std::string>& starts) {
  // With no report buckets there is nothing to drop, so the lookups are never prepared.
  auto any = conn.prepare("SELECT EXISTS (SELECT 1 FROM report_buckets)");
  if (!any.ok()) return std::move(any).take_error();
  auto has = any->step();
  if (!has.ok()) return std::move(has).take_error();
  // No row, or EXISTS giving 0, both mean the table is empty.
  if (!*has || any->col_int(0) == 0) return {};
  // This finds the bucket with the greatest lo not after the start. Buckets are read as half-open
  // text ranges from lo to hi, compared as strings.
  auto find = conn.prepare("SELECT hour, lo, hi FROM report_buckets WHERE lo <= ?1 ORDER BY lo DESC LIMIT 1");
  if (!find.ok()) return std::move(find).take_error();
  auto drop = conn.prepare("DELETE FROM report_buckets WHERE hour = ?1");
  if (!drop.ok()) return std::move(drop).take_error();
  // The bucket found last: the starts after it up to its end need no lookup.
  std::optional<std::string> lo, hi;
  // Because starts are sorted, starts that fall in the same bucket come together. Example: starts
  // 10:05, 10:20 and 11:03 against a bucket from 10:00 to 11:00 need one lookup for the first,
  // skip the second, and look up again for the third.
  for (const auto& start : starts) {
    if (lo && hi && *lo <= start && start < *hi) continue;
    find->bind(1, start);
    auto row = find->step();
    if (!row.ok()) return std::move(row).take_error();
    // No bucket begins at or before this start, so there is nothing to drop. The cached range from
    // earlier stays as it was.
    if (!*row) {
      DW_TRY(find->reset());
      continue;
    }
    std::int64_t hour = find->col_int(0);
    // The range is cached even when the start lies past its end. Any later start is at least this
    // one, so such a range never matches for them.
    lo = find->col_text(1);
    hi = find->col_text(2);
    DW_TRY(find->reset());
    // A start at or past the end of the nearest earlier bucket lies in no bucket.
    if (!(start < *hi)) continue;
    // Once deleted, a bucket cannot be found again, so each hour is dropped at most once.
    drop->bind(1, hour);
    DW_TRY(drop->run());
    DW_TRY(drop->reset());
  }
  return {};
}

}  // namespace

namespace {

// What a page adds to one application's kept total.
struct AppPageTotal {
  bool kept = false;      // a stored row (or one being summed) exists
  bool no_events = false;  // no event of it was recorded before the page
  bool exact = true;      // every added length read as a whole number
  // Sum of the lengths of this page's added events for the application, in seconds.
  std::int64_t seconds = 0;
  // Greatest ts_end among the added events, compared as text. It is advanced only while the sum is
  // exact, so if it is empty while exact is true, no event of the application was added.
  std::optional<std::string> last_end;
};

}  // namespace

// A page of events arrives in one transaction. The insert triggers on events
// (report digests, the event count, per-application totals) would run for
// every row; instead they are set aside for the transaction (no other writer
// can insert meanwhile, and a rollback brings them back) and their work is done
// once for the rows actually added: their hours' digests dropped, the count
// raised, their applications' totals raised by the page's sums. An
// application without a stored total gets one when the page holds all of its
// events; otherwise it keeps none, to be summed when read.
Result<std::uint64_t> restore_events(Database& db, const std::vector<RestoreEvent>& records) {
  // The same lock and single transaction as merge_table, so triggers set aside here are never seen
  // by another writer.
  auto guard = db.lock();
  return with_transaction(guard.conn(), [&](Conn& conn) -> Result<std::uint64_t> {
    std::uint64_t counter = 0;
    if (records.empty()) return counter;
    // The returned SQL texts put the triggers back at the end. Setting them aside must come before
    // any insert, or each row would also fire them.
    auto set_aside = set_triggers_aside(conn, kEventInsertTriggers);
    if (!set_aside.ok()) return std::move(set_aside).take_error();
    // One entry per application in the page. The transparent comparator lets lookups use the
    // string key as it is.
    std::map<std::string, AppPageTotal, std::less<>> apps;
    {
      // Both checks run before any insert, so kept and no_events describe the database as it was
      // before this page. Run afterwards, the event check could never find an application without
      // events.
      auto q = conn.prepare("SELECT EXISTS (SELECT 1 FROM app_totals WHERE app_id = ?1)");
      if (!q.ok()) return std::move(q).take_error();
      auto events = conn.prepare("SELECT NOT EXISTS (SELECT 1 FROM activity_events WHERE app_id = ?1)");
      if (!events.ok()) return std::move(events).take_error();
      for (const auto& r : records) {
        // Only the first record of an application queries the database; later ones reuse its
        // entry.
        auto [it, fresh] = apps.try_emplace(r.app_id);
        if (!fresh) continue;
        q->bind(1, r.app_id);
        auto row = q->step();
        if (!row.ok()) return std::move(row).take_error();
        it->second.kept = *row && q->col_int(0) != 0;
        DW_TRY(q->reset());
        // An application with a stored total is raised in place, so whether it has earlier events
        // does not matter.
        if (it->second.kept) continue;
        events->bind(1, r.app_id);
        row = events->step();
        if (!row.ok()) return std::move(row).take_error();
        // When no event existed before the page, the page holds all of the application's events,
        // and its sums make a complete total.
        it->second.no_events = *row && events->col_int(0) != 0;
        DW_TRY(events->reset());
      }
    }
    std::vector<std::string> added;
    {
      auto stmt = conn.prepare(
          "INSERT OR IGNORE INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, "
          "url_domain, input_active, idle) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
      if (!stmt.ok()) return std::move(stmt).take_error();
      // An added row's length as the totals' trigger reads it; the texts that
      // parse_stored_time leaves aside are read by SQLite itself.
      auto length = conn.prepare("SELECT COALESCE(strftime('%s', ?2) - strftime('%s', ?1), 0)");
      if (!length.ok()) return std::move(length).take_error();
      for (const auto& r : records) {
        stmt->bind_all(r.id, r.ts_start, r.ts_end, r.app_id, r.window_title_hash, r.url_domain, r.input_active,
                       r.idle);
        // INSERT OR IGNORE leaves an existing id untouched, and changes() then reports 0.
        DW_TRY(stmt->run());
        // Only rows actually added count, feed the digest list and add to totals, so replaying a
        // page adds nothing twice.
        if (conn.changes() >= 1) {
          ++counter;
          added.push_back(r.ts_start);
          // The entry already exists from the first pass.
          AppPageTotal& t = apps[r.app_id];
          std::optional<std::int64_t> secs;
          const auto start = report_time::parse_stored_time(r.ts_start);
          const auto end = report_time::parse_stored_time(r.ts_end);
          // Example: if the parsed sec fields differ by 1530, that is the length added. Only when
          // either text fails to parse is SQLite asked instead.
          if (start && end) {
            secs = end->sec - start->sec;
          } else {
            length->bind_all(r.ts_start, r.ts_end);
            auto row = length->step();
            if (!row.ok()) return std::move(row).take_error();
            // Only an integer result is taken. Anything else leaves secs empty, which makes the
            // application's total inexact.
            if (*row && length->column_type(0) == SQLITE_INTEGER) secs = length->col_int(0);
            DW_TRY(length->reset());
          }
          // An unknown length or a 64-bit overflow marks the sum inexact, after which its seconds
          // are no longer used and last_end stops advancing.
          if (!secs || __builtin_add_overflow(t.seconds, *secs, &t.seconds))
            t.exact = false;
          else if (!t.last_end || r.ts_end > *t.last_end)
            t.last_end = r.ts_end;
        }
        DW_TRY(stmt->reset());
      }
    }
    // drop_digests_of requires sorted starts for its cached range to work.
    std::sort(added.begin(), added.end());
    // With no row added the list is empty, and only the EXISTS check runs.
    DW_TRY(drop_digests_of(conn, added));
    if (counter > 0) {
      // Every row of event_totals is raised by the number of events actually added.
      auto count = conn.prepare("UPDATE event_totals SET events = events + ?1");
      if (!count.ok()) return std::move(count).take_error();
      count->bind(1, static_cast<std::int64_t>(counter));
      DW_TRY(count->run());
      auto raise = conn.prepare(
          "UPDATE app_totals SET total_sec = total_sec + ?2, "
          "last_end = CASE WHEN last_end IS NULL OR ?3 > last_end THEN ?3 ELSE last_end END WHERE app_id = ?1");
      auto create = conn.prepare("INSERT INTO app_totals (app_id, total_sec, last_end) VALUES (?1, ?2, ?3)");
      auto drop = conn.prepare("DELETE FROM app_totals WHERE app_id = ?1");
      if (!raise.ok()) return std::move(raise).take_error();
      if (!create.ok()) return std::move(create).take_error();
      if (!drop.ok()) return std::move(drop).take_error();
      // For each application one of three writes is chosen, or none: delete, raise or create.
      for (const auto& [app, t] : apps) {
        // Exact with no last_end: none of the application's events were added in this page.
        if (!t.last_end && t.exact) continue;  // nothing of it added
        // An inexact sum deletes any stored total so that it is summed when read. Otherwise a kept
        // total is raised, and a missing one is created.
        Stmt& write = !t.exact ? *drop : t.kept ? *raise : *create;
        if (!t.exact) {
          write.bind(1, app);
        } else if (t.kept || t.no_events) {
          // Raise and create share parameters: ?1 app, ?2 seconds, ?3 last end. Example: a stored
          // 100 with added lengths 30 and 45 becomes 175, and last_end becomes the greater of the
          // stored end and the page's greatest end.
          write.bind_all(app, t.seconds, *t.last_end);
        } else {
          continue;
        }
        DW_TRY(write.run());
        DW_TRY(write.reset());
      }
    }
    // The triggers are put back inside the same transaction, after all of the hand-done work, so
    // they fire again for later inserts.
    for (const auto& sql : *set_aside) DW_TRY(conn.exec(sql));
    return counter;
  });
}

// Upsert on date in which the row with the larger total_active_sec wins as a whole. Example:
// stored 3600 and incoming 4000 take all six incoming columns, while an incoming 3600 keeps every
// stored one.
Result<std::uint64_t> restore_daily_aggs(Database& db, const std::vector<RestoreDailyAgg>& records) {
  return merge_table(
      db, records,
      "INSERT INTO daily_agg (date, total_active_sec, total_idle_sec, focus_sec, score_sum, top_app_ids, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
      "ON CONFLICT(date) DO UPDATE SET "
      "total_active_sec = CASE WHEN excluded.total_active_sec > daily_agg.total_active_sec "
      "THEN excluded.total_active_sec ELSE daily_agg.total_active_sec END, "
      "total_idle_sec = CASE WHEN excluded.total_active_sec > daily_agg.total_active_sec "
      "THEN excluded.total_idle_sec ELSE daily_agg.total_idle_sec END, "
      "focus_sec = CASE WHEN excluded.total_active_sec > daily_agg.total_active_sec "
      "THEN excluded.focus_sec ELSE daily_agg.focus_sec END, "
      "score_sum = CASE WHEN excluded.total_active_sec > daily_agg.total_active_sec "
      "THEN excluded.score_sum ELSE daily_agg.score_sum END, "
      "top_app_ids = CASE WHEN excluded.total_active_sec > daily_agg.total_active_sec "
      "THEN excluded.top_app_ids ELSE daily_agg.top_app_ids END, "
      "updated_at = CASE WHEN excluded.total_active_sec > daily_agg.total_active_sec "
      "THEN excluded.updated_at ELSE daily_agg.updated_at END",
      Count::statements, [](Stmt& s, const RestoreDailyAgg& r) {
        // The seven values are bound in column order.
        s.bind_all(r.date, r.total_active_sec, r.total_idle_sec, r.focus_sec, r.score_sum, r.top_app_ids,
                   r.updated_at);
      });
}

// Upsert on date and hour in which the larger active_sec decides whether all three values come
// from the incoming row; a tie keeps the stored row.
Result<std::uint64_t> restore_heatmap_hourly(Database& db, const std::vector<RestoreHeatmapHourly>& records) {
  return merge_table(db, records,
                     "INSERT INTO heatmap_hourly (date, hour, active_sec, idle_sec, score_avg) "
                     "VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(date, hour) DO UPDATE SET "
                     "active_sec = CASE WHEN excluded.active_sec > heatmap_hourly.active_sec "
                     "THEN excluded.active_sec ELSE heatmap_hourly.active_sec END, "
                     "idle_sec = CASE WHEN excluded.active_sec > heatmap_hourly.active_sec "
                     "THEN excluded.idle_sec ELSE heatmap_hourly.idle_sec END, "
                     "score_avg = CASE WHEN excluded.active_sec > heatmap_hourly.active_sec "
                     "THEN excluded.score_avg ELSE heatmap_hourly.score_avg END",
                     Count::statements, [](Stmt& s, const RestoreHeatmapHourly& r) {
                       // hour is widened to 64 bits for binding.
                       s.bind_all(r.date, static_cast<std::int64_t>(r.hour), r.active_sec, r.idle_sec,
                                  r.score_avg);
                     });
}

// Upsert on goal_id in which incoming values replace the stored ones, except that enabled stays
// local and created_at is never updated.
Result<std::uint64_t> restore_goals(Database& db, const std::vector<RestoreGoal>& records) {
  return merge_table(db, records,
                     "INSERT INTO goals (goal_id, goal_type, name, target_value, target_unit, category_id, "
                     "is_limit, enabled, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
                     "ON CONFLICT(goal_id) DO UPDATE SET "
                     "goal_type = excluded.goal_type, name = excluded.name, "
                     "target_value = excluded.target_value, target_unit = excluded.target_unit, "
                     "category_id = excluded.category_id, is_limit = excluded.is_limit, "
                     "enabled = goals.enabled, "
                     // The goals feed sends its times with "Z" where the table
                     // keeps "+00:00": an unchanged goal keeps its own text.
                     "updated_at = CASE WHEN julianday(excluded.updated_at) = julianday(goals.updated_at) "
                     "THEN goals.updated_at ELSE excluded.updated_at END",
                     Count::statements, [](Stmt& s, const RestoreGoal& r) {
                       // The ten values are bound in column order to ?1 through ?10.
                       s.bind_all(r.goal_id, r.goal_type, r.name, r.target_value, r.target_unit, r.category_id,
                                  r.is_limit, r.enabled, r.created_at, r.updated_at);
                     });
}

// Upsert on goal_id and date in which the larger current_value brings its completed state with it.
// id and target_value are not in the update set and stay as stored.
Result<std::uint64_t> restore_goal_progress(Database& db, const std::vector<RestoreGoalProgress>& records) {
  return merge_table(
      db, records,
      "INSERT INTO goal_progress (id, goal_id, date, current_value, target_value, completed, completed_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
      "ON CONFLICT(goal_id, date) DO UPDATE SET "
      "current_value = CASE WHEN excluded.current_value > goal_progress.current_value "
      "THEN excluded.current_value ELSE goal_progress.current_value END, "
      "completed = CASE WHEN excluded.current_value > goal_progress.current_value "
      "THEN excluded.completed ELSE goal_progress.completed END, "
      "completed_at = CASE WHEN excluded.current_value > goal_progress.current_value "
      "THEN excluded.completed_at ELSE goal_progress.completed_at END",
      Count::statements, [](Stmt& s, const RestoreGoalProgress& r) {
        // id is used only when the goal and date pair has no row yet.
        s.bind_all(r.id, r.goal_id, r.date, r.current_value, r.target_value, r.completed, r.completed_at);
      });
}

// Upsert on achievement_id that keeps the earlier unlocked_at, compared as text, and the higher
// progress. notified is not in the update set, so it stays as stored.
Result<std::uint64_t> restore_user_achievements(Database& db, const std::vector<RestoreUserAchievement>& records) {
  return merge_table(db, records,
                     "INSERT INTO user_achievements (achievement_id, unlocked_at, progress, notified) "
                     "VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT(achievement_id) DO UPDATE SET "
                     "unlocked_at = CASE WHEN excluded.unlocked_at < user_achievements.unlocked_at "
                     "THEN excluded.unlocked_at ELSE user_achievements.unlocked_at END, "
                     "progress = MAX(user_achievements.progress, excluded.progress)",
                     Count::statements, [](Stmt& s, const RestoreUserAchievement& r) {
                       // progress is widened to 64 bits for binding.
                       s.bind_all(r.achievement_id, r.unlocked_at, static_cast<std::int64_t>(r.progress),
                                  r.notified);
                     });
}

// Upsert on date in which the larger total_points brings all eight scored columns with it.
// is_makeup and created_at are not in the update set and keep their stored values.
Result<std::uint64_t> restore_check_ins(Database& db, const std::vector<RestoreCheckIn>& records) {
  return merge_table(
      db, records,
      "INSERT INTO check_ins (date, active_sec, focus_sec, efficiency, is_valid, is_makeup, created_at, tier, "
      "base_points, bonus_multiplier, total_points) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
      "ON CONFLICT(date) DO UPDATE SET "
      "active_sec = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.active_sec ELSE check_ins.active_sec END, "
      "focus_sec = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.focus_sec ELSE check_ins.focus_sec END, "
      "efficiency = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.efficiency ELSE check_ins.efficiency END, "
      "is_valid = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.is_valid ELSE check_ins.is_valid END, "
      "tier = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.tier ELSE check_ins.tier END, "
      "base_points = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.base_points ELSE check_ins.base_points END, "
      "bonus_multiplier = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.bonus_multiplier ELSE check_ins.bonus_multiplier END, "
      "total_points = CASE WHEN excluded.total_points > check_ins.total_points "
      "THEN excluded.total_points ELSE check_ins.total_points END",
      Count::statements, [](Stmt& s, const RestoreCheckIn& r) {
        // createdAt is the record's last field but the seventh column.
        auto wide = [](const std::optional<std::int32_t>& v) -> std::optional<std::int64_t> {
          // wide turns an optional 32-bit value into a 64-bit one and keeps an empty value empty,
          // so it is still bound as absent.
          if (v) return *v;
          return std::nullopt;
        };
        s.bind_all(r.date, r.active_sec, r.focus_sec, r.efficiency, r.is_valid, r.is_makeup, r.created_at, r.tier,
                   wide(r.base_points), r.bonus_multiplier, wide(r.total_points));
      });
}

// Upsert on streak_id in which the longer length brings its end date and flags with it. start_date
// is never updated.
Result<std::uint64_t> restore_streaks(Database& db, const std::vector<RestoreStreak>& records) {
  return merge_table(db, records,
                     "INSERT INTO streaks (streak_id, start_date, end_date, length, is_current, rewards_claimed) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                     "ON CONFLICT(streak_id) DO UPDATE SET "
                     "length = CASE WHEN excluded.length > streaks.length "
                     "THEN excluded.length ELSE streaks.length END, "
                     "end_date = CASE WHEN excluded.length > streaks.length "
                     "THEN excluded.end_date ELSE streaks.end_date END, "
                     "is_current = CASE WHEN excluded.length > streaks.length "
                     "THEN excluded.is_current ELSE streaks.is_current END, "
                     "rewards_claimed = CASE WHEN excluded.length > streaks.length "
                     "THEN excluded.rewards_claimed ELSE streaks.rewards_claimed END",
                     Count::statements, [](Stmt& s, const RestoreStreak& r) {
                       // length is widened to 64 bits for binding.
                       s.bind_all(r.streak_id, r.start_date, r.end_date, static_cast<std::int64_t>(r.length),
                                  r.is_current, r.rewards_claimed);
                     });
}

// Upsert on id in which the larger total brings its updated_at with it. max_hold is not in the
// update set, so a stored row keeps its own.
Result<std::uint64_t> restore_protection_shields(Database& db,
                                                 const std::vector<RestoreProtectionShield>& records) {
  return merge_table(db, records,
                     "INSERT INTO protection_shields (id, total, max_hold, updated_at) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT(id) DO UPDATE SET "
                     "total = CASE WHEN excluded.total > protection_shields.total "
                     "THEN excluded.total ELSE protection_shields.total END, "
                     "updated_at = CASE WHEN excluded.total > protection_shields.total "
                     "THEN excluded.updated_at ELSE protection_shields.updated_at END",
                     Count::statements, [](Stmt& s, const RestoreProtectionShield& r) {
                       // total and max_hold are widened to 64 bits for binding.
                       s.bind_all(r.id, static_cast<std::int64_t>(r.total), static_cast<std::int64_t>(r.max_hold),
                                  r.updated_at);
                     });
}

// Upsert on id in which the larger total_points brings the level, points_to_next and updated_at
// with it.
Result<std::uint64_t> restore_user_levels(Database& db, const std::vector<RestoreUserLevel>& records) {
  return merge_table(db, records,
                     "INSERT INTO user_level (id, total_points, current_level, points_to_next, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(id) DO UPDATE SET "
                     "total_points = CASE WHEN excluded.total_points > user_level.total_points "
                     "THEN excluded.total_points ELSE user_level.total_points END, "
                     "current_level = CASE WHEN excluded.total_points > user_level.total_points "
                     "THEN excluded.current_level ELSE user_level.current_level END, "
                     "points_to_next = CASE WHEN excluded.total_points > user_level.total_points "
                     "THEN excluded.points_to_next ELSE user_level.points_to_next END, "
                     "updated_at = CASE WHEN excluded.total_points > user_level.total_points "
                     "THEN excluded.updated_at ELSE user_level.updated_at END",
                     Count::statements, [](Stmt& s, const RestoreUserLevel& r) {
                       // current_level is widened to 64 bits for binding.
                       s.bind_all(r.id, r.total_points, static_cast<std::int64_t>(r.current_level),
                                  r.points_to_next, r.updated_at);
                     });
}

// Existing log entries are never changed. Count::changes reports only the entries this page added.
Result<std::uint64_t> restore_point_logs(Database& db, const std::vector<RestorePointLog>& records) {
  return merge_table(db, records,
                     "INSERT OR IGNORE INTO point_logs (log_id, source, points, description, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)",
                     Count::changes, [](Stmt& s, const RestorePointLog& r) {
                       // The five values are bound in column order.
                       s.bind_all(r.log_id, r.source, r.points, r.description, r.created_at);
                     });
}

// Same as point_logs: rows already present are skipped and are not counted.
Result<std::uint64_t> restore_shield_usage(Database& db, const std::vector<RestoreShieldUsage>& records) {
  return merge_table(db, records, "INSERT OR IGNORE INTO shield_usage (date, used_at) VALUES (?1, ?2)",
                     Count::changes, [](Stmt& s, const RestoreShieldUsage& r) { s.bind_all(r.date, r.used_at); });
}

// Each list present runs as its own table merge in its own transaction, and its count goes into
// the matching field of out. A failure does not undo the tables already merged.
Result<ImportResult> import_restore_data(Database& db, const RestoreData& data) {
  ImportResult out;
  // failed starts as ok and keeps the first error.
  Status failed;
  // A list that is absent, or any list after a failure, is skipped and leaves its count at its
  // default.
  auto step = [&](const auto& list, auto op, std::uint64_t& counter) {
    if (!failed.ok() || !list) return;
    auto r = op(db, *list);
    if (r.ok())
      counter = *r;
    else
      failed = std::move(r).take_error();
  };
  // Categories are merged before rules, so a restored rule can refer to a category restored in the
  // same page.
  step(data.apps, restore_apps, out.apps);
  step(data.categories, restore_categories, out.categories);
  step(data.user_app_categories, restore_user_app_categories, out.user_app_categories);
  step(data.rules, restore_rules, out.rules);
  step(data.events, restore_events, out.events);
  step(data.daily_aggs, restore_daily_aggs, out.daily_aggs);
  step(data.heatmap_hourly, restore_heatmap_hourly, out.heatmap);
  step(data.goals, restore_goals, out.goals);
  step(data.goal_progress, restore_goal_progress, out.goal_progress);
  step(data.user_achievements, restore_user_achievements, out.achievements);
  step(data.check_ins, restore_check_ins, out.check_ins);
  step(data.streaks, restore_streaks, out.streaks);
  step(data.protection_shields, restore_protection_shields, out.shields);
  step(data.user_levels, restore_user_levels, out.user_levels);
  step(data.point_logs, restore_point_logs, out.point_logs);
  step(data.shield_usage, restore_shield_usage, out.shield_usage);
  // A restore sends page after page: the log is copied back before the next.
  db.settle_checkpoints();
  // On error the counts gathered so far are dropped, and only the error is returned.
  if (!failed.ok()) return std::move(failed).take_error();
  return out;
}

}  // namespace dw

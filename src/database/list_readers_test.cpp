// Every list read from the database leaves out a row it cannot read and names
// that row in the log, once a run, by its own table, key and rowid.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "commands/data_test_fixture.h"
#include "database/achievements.h"
#include "database/classification.h"
#include "database/focus.h"
#include "database/gamification.h"
#include "database/goals.h"
#include "database/row_reader.h"
#include "database/sync_feeds.h"
#include "database/tracking.h"
#include "lib/log.h"

namespace dw {
namespace {

// Runs on the data-commands fixture, whose database is db_ and whose exec runs SQL on it.
class ListReaders : public testing::DataCommandsTest {};

// The rows the log names, as "table (key, rowid N)", in sorted order (the
// lists read in orders of their own).
std::vector<std::string> named_rows(const std::vector<std::string>& lines) {
  // Keeps, of each captured line, the text after the lead up to the parenthesis before the first
  // "): ". For example, a warning about apps (app_id 'bad', rowid 4) followed by its reason yields
  // "apps (app_id 'bad', rowid 4)". A line lacking either mark is kept whole, so an unexpected
  // warning shows up in the mismatch instead of vanishing.
  const std::string lead = "skipped an unreadable row of ";
  std::vector<std::string> out;
  for (const auto& line : lines) {
    const auto from = line.find(lead);
    const auto to = line.find("): ", from);
    out.push_back(from == std::string::npos || to == std::string::npos
                      ? line
                      : line.substr(from + lead.size(), to + 1 - from - lead.size()));
  }
  // Sorting gives a fixed order to compare with. The expected lists are written in the same byte
  // order, where the quote before bad (0x27) sorts ahead of the N of NULL (0x4E).
  std::sort(out.begin(), out.end());
  return out;
}

// Reduces a reader's list to its length, passing a failed read's error through so the case reports
// why the read failed.
template <class T>
Result<std::size_t> count(Result<std::vector<T>> list) {
  if (!list.ok()) return std::move(list).take_error();
  return list->size();
}

// Each table holds one readable row and three it cannot read, in rowids 1 to
// 4: two that share a NULL key and one with a key of its own whose other
// column holds what the reader refuses (a blob, or text that is not UTF-8).
// The interruptions of a session share their application too. A reader must
// keep the readable row, name each of the others once by its rowid as well as
// its key, and name none of them again on the next read.
TEST_F(ListReaders, NameEachRowTheyLeaveOutOnceARunThoughItsKeyIsShared) {
  // Another program may have rebuilt the tables without their NOT NULLs.
  redeclare("1", " NOT NULL", "");
  // With reference checks off, the inserted rows may point at applications, goals and sessions
  // that are not there, such as events of application 'a' or progress rows of goal 'g'.
  exec("PRAGMA foreign_keys = OFF");
  // Taken once, so every reader that needs the current time gets the same one on both of its
  // reads.
  const auto now = std::chrono::system_clock::now();
  using Read = std::function<Result<std::size_t>(Database&)>;
  // One list function, named in failure messages and wrapped so that it reports how many rows it
  // kept.
  struct Reader {
    const char* name;
    Read read;
    // Names these rows alone, where its condition leaves the NULL keys out.
    std::vector<std::string> only = {};
  };
  // One table per case: the SQL that empties it and inserts its four rows, the sorted names every
  // reader of it must log, and those readers. Some cases also empty a table that refers to theirs,
  // or fill one their reader needs, such as the session of the interruptions or the user rows of
  // the achievements.
  struct Case {
    const char* table;
    std::string rows;
    std::vector<std::string> named;
    std::vector<Reader> readers;
  };
  // A quoted time literal, spliced into the inserts wherever a row needs a readable time.
  const std::string t = "'2024-05-01T08:00:00+00:00'";
  // In every case rowid 1 is readable, rowids 2 and 3 have a NULL key, and rowid 4 has a key of
  // its own but a blob or non-UTF-8 text in another column. A table keyed by more than one column,
  // such as heatmap_hourly by date and hour, is named by every key column. A key that is itself
  // not valid text is named in the same CAST(X'…' AS TEXT) form it was inserted with.
  const std::vector<Case> cases = {
      {"apps",
       "DELETE FROM apps; INSERT INTO apps (app_id, process_name, display_name) VALUES ('ok', 'ok', 'OK'), "
       "(NULL, 'p', 'P'), (NULL, 'p', 'P'), ('bad', CAST(X'70FF' AS TEXT), 'Bad');",
       {"apps (app_id 'bad', rowid 4)", "apps (app_id NULL, rowid 2)", "apps (app_id NULL, rowid 3)"},
       {{"list_apps", [](Database& db) { return count(list_apps(db)); }},
        {"get_all_apps", [](Database& db) { return count(get_all_apps(db)); }},
        {"get_detected_apps", [](Database& db) { return count(get_detected_apps(db)); }}}},
      {"categories",
       "DELETE FROM categories; INSERT INTO categories VALUES ('ok', 'OK', '#1', 0, NULL, NULL, 0, 0), "
       "(NULL, 'N', '#2', 0, NULL, NULL, 0, 1), (NULL, 'N', '#3', 0, NULL, NULL, 0, 2), "
       "('bad', X'00', '#4', 0, NULL, NULL, 0, 3);",
       {"categories (category_id 'bad', rowid 4)", "categories (category_id NULL, rowid 2)",
        "categories (category_id NULL, rowid 3)"},
       {{"get_categories", [](Database& db) { return count(get_categories(db)); }},
        {"get_all_categories", [](Database& db) { return count(get_all_categories(db)); }}}},
      {"user_app_categories",
       "DELETE FROM user_app_categories; INSERT INTO user_app_categories VALUES ('ok', 'c', NULL, 't', 't'), "
       "(NULL, 'c', NULL, 't', 't'), (NULL, 'c', NULL, 't', 't'), ('bad', 'c', X'00', 't', 't');",
       {"user_app_categories (app_id 'bad', rowid 4)", "user_app_categories (app_id NULL, rowid 2)",
        "user_app_categories (app_id NULL, rowid 3)"},
       {{"get_user_app_categories", [](Database& db) { return count(get_user_app_categories(db)); }}}},
      {"rules",
       "DELETE FROM rules; INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, "
       "enabled, is_focus_whitelist) VALUES ('ok', 'domain', 'ok.com', NULL, -1, 1, 0), "
       "(NULL, 'domain', 'a.com', NULL, -1, 1, 0), (NULL, 'domain', 'b.com', NULL, -1, 1, 0), "
       "('bad', 'domain', CAST(X'63FF' AS TEXT), NULL, -1, 1, 0);",
       {"rules (rule_id 'bad', rowid 4)", "rules (rule_id NULL, rowid 2)", "rules (rule_id NULL, rowid 3)"},
       {{"load_blocking_rules", [](Database& db) { return count(load_blocking_rules(db)); }},
        {"get_all_rules", [](Database& db) { return count(get_all_rules(db)); }},
        {"load_focus_rules", [](Database& db) -> Result<std::size_t> {
           // Focus rules come back as a pair of lists, and their sizes are added, so the one
           // readable rule counts once in whichever list it lands.
           auto rules = load_focus_rules(db);
           if (!rules.ok()) return std::move(rules).take_error();
           return rules->first.size() + rules->second.size();
         }}}},
      {"heatmap_hourly",
       "DELETE FROM heatmap_hourly; INSERT INTO heatmap_hourly VALUES ('2024-05-01', 1, 0, 0, 0), "
       "(NULL, NULL, 0, 0, 0), (NULL, NULL, 0, 0, 0), ('2024-05-01', 2, X'00', 0, 0);",
       {"heatmap_hourly (date '2024-05-01', hour 2, rowid 4)", "heatmap_hourly (date NULL, hour NULL, rowid 2)",
        "heatmap_hourly (date NULL, hour NULL, rowid 3)"},
       {{"get_heatmap_hourly_since", [](Database& db) { return count(get_heatmap_hourly_since(db, std::nullopt)); }}}},
      {"daily_agg",
       "DELETE FROM daily_agg; INSERT INTO daily_agg VALUES ('2024-05-01', 0, 0, 0, 0, NULL, 't'), "
       "(NULL, 0, 0, 0, 0, NULL, 't'), (NULL, 0, 0, 0, 0, NULL, 't'), ('2024-05-02', X'00', 0, 0, 0, NULL, 't');",
       {"daily_agg (date '2024-05-02', rowid 4)", "daily_agg (date NULL, rowid 2)", "daily_agg (date NULL, rowid 3)"},
       {{"get_daily_aggs_since", [](Database& db) { return count(get_daily_aggs_since(db, std::nullopt)); }}}},
      {"activity_events",
       "DELETE FROM activity_events; INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('ok', " + t + ", " + t + ", 'a'), (NULL, " + t + ", " + t + ", 'a'), (NULL, " + t + ", " + t + ", 'a'), "
       "('bad', " + t + ", " + t + ", X'00');",
       {"activity_events (id 'bad', rowid 4)", "activity_events (id NULL, rowid 2)",
        "activity_events (id NULL, rowid 3)"},
       {{"get_events_since", [](Database& db) { return count(get_events_since(db, std::nullopt)); }},
        {"get_events_part",
         [](Database& db) { return count(get_events_part(db, std::nullopt, std::nullopt, 100)); }}}},
      {"check_ins",
       "DELETE FROM streaks; DELETE FROM check_ins; INSERT INTO check_ins VALUES "
       "('2024-05-01', 0, 0, 0, 1, 0, 't', 'basic', 0, 1, 0), (NULL, 0, 0, 0, 1, 0, 't', 'basic', 0, 1, 0), "
       "(NULL, 0, 0, 0, 1, 0, 't', 'basic', 0, 1, 0), ('2024-05-02', X'00', 0, 0, 1, 0, 't', 'basic', 0, 1, 0);",
       {"check_ins (date '2024-05-02', rowid 4)", "check_ins (date NULL, rowid 2)", "check_ins (date NULL, rowid 3)"},
       {{"get_all_check_ins", [](Database& db) { return count(get_all_check_ins(db)); }},
        {"get_check_in_stats", [now](Database& db) -> Result<std::size_t> {
           // Of the stats, only recent_check_ins is a list of rows, so its size is what the case
           // counts; the stats are taken at the shared `now`.
           auto stats = get_check_in_stats(db, now);
           if (!stats.ok()) return std::move(stats).take_error();
           return stats->recent_check_ins.size();
         }},
        {"get_month_check_ins", [](Database& db) { return count(get_month_check_ins(db, 2024, 5)); },
         {"check_ins (date '2024-05-02', rowid 4)"}}}},
      {"shield_usage",
       "DELETE FROM shield_usage; INSERT INTO shield_usage VALUES ('2024-05-01', 't'), (NULL, 't'), (NULL, 't'), "
       "(CAST(X'323032342D30352D3033FF' AS TEXT), 't');",
       {"shield_usage (date CAST(X'323032342D30352D3033FF' AS TEXT), rowid 4)", "shield_usage (date NULL, rowid 2)",
        "shield_usage (date NULL, rowid 3)"},
       {{"get_all_shield_usage", [](Database& db) { return count(get_all_shield_usage(db)); }},
        {"get_shield_usage", [](Database& db) { return count(get_shield_usage(db, 2024, 5)); },
         {"shield_usage (date CAST(X'323032342D30352D3033FF' AS TEXT), rowid 4)"}}}},
      {"user_achievements",
       "DELETE FROM user_achievements; INSERT INTO user_achievements VALUES ('ok', 't', 0, 0), (NULL, 't', 0, 0), "
       "(NULL, 't', 0, 0), ('bad', 't', X'00', 0);",
       {"user_achievements (achievement_id 'bad', rowid 4)", "user_achievements (achievement_id NULL, rowid 2)",
        "user_achievements (achievement_id NULL, rowid 3)"},
       {{"get_all_user_achievements", [](Database& db) { return count(get_all_user_achievements(db)); }},
        {"get_user_achievements", [now](Database& db) { return count(get_user_achievements(db, now)); }}}},
      {"achievements",
       "DELETE FROM achievements; INSERT INTO achievements (achievement_id, name, description, icon, category, "
       "condition_type, condition_metric, condition_value, points, rarity, hidden) VALUES "
       "('ok', 'N', 'D', 'i', 'daily', 'count', 'm', 1, 10, 'common', 0), "
       "(NULL, 'N', 'D', 'i', 'daily', 'count', 'm', 1, 10, 'common', 0), "
       "(NULL, 'N', 'D', 'i', 'daily', 'count', 'm', 1, 10, 'common', 0), "
       "('bad', X'00', 'D', 'i', 'daily', 'count', 'm', 1, 10, 'common', 0);"
       "DELETE FROM user_achievements; INSERT INTO user_achievements VALUES ('ok', 't', 100, 0), ('bad', 't', 100, 0);",
       {"achievements (achievement_id 'bad', rowid 4)", "achievements (achievement_id NULL, rowid 2)",
        "achievements (achievement_id NULL, rowid 3)"},
       {{"get_achievements", [](Database& db) { return count(get_achievements(db)); }},
        {"get_unnotified_achievements", [](Database& db) { return count(get_unnotified_achievements(db)); },
         {"achievements (achievement_id 'bad', rowid 4)"}}}},
      {"point_logs",
       "DELETE FROM point_logs; INSERT INTO point_logs VALUES ('ok', 'checkin', 1, NULL, " + t + "), "
       "(NULL, 'checkin', 1, NULL, " + t + "), (NULL, 'checkin', 1, NULL, " + t + "), "
       "('bad', 'checkin', X'00', NULL, " + t + ");",
       {"point_logs (log_id 'bad', rowid 4)", "point_logs (log_id NULL, rowid 2)", "point_logs (log_id NULL, rowid 3)"},
       {{"get_point_logs_since", [](Database& db) { return count(get_point_logs_since(db, std::nullopt)); }},
        {"get_recent_point_logs", [now](Database& db) { return count(get_recent_point_logs(db, 100, now)); }}}},
      {"streaks",
       "DELETE FROM streaks; INSERT INTO streaks VALUES ('ok', '2024-05-01', NULL, 1, 0, NULL), "
       "(NULL, '2024-05-01', NULL, 1, 0, NULL), (NULL, '2024-05-01', NULL, 1, 0, NULL), "
       "('bad', '2024-05-01', NULL, X'00', 0, NULL);",
       {"streaks (streak_id 'bad', rowid 4)", "streaks (streak_id NULL, rowid 2)", "streaks (streak_id NULL, rowid 3)"},
       {{"get_all_streaks", [](Database& db) { return count(get_all_streaks(db)); }}}},
      // A progress row without an id is readable: these NULL-id rows hold a
      // blob in their value.
      {"goal_progress",
       "DELETE FROM goal_progress; INSERT INTO goal_progress VALUES ('ok', 'g', '2024-05-01', 0, 1, 0, NULL), "
       "(NULL, 'g', '2024-05-02', X'00', 1, 0, NULL), (NULL, 'g', '2024-05-03', X'00', 1, 0, NULL), "
       "('bad', 'g', '2024-05-04', X'00', 1, 0, NULL);",
       {"goal_progress (id 'bad', rowid 4)", "goal_progress (id NULL, rowid 2)", "goal_progress (id NULL, rowid 3)"},
       {{"get_goal_progress_since", [](Database& db) { return count(get_goal_progress_since(db, std::nullopt)); }}}},
      {"goals",
       "DELETE FROM goals; INSERT INTO goals VALUES ('ok', 'daily_active', 'N', 60, 'seconds', NULL, 0, 1, 't', 't'), "
       "(NULL, 'daily_active', 'N', 60, 'seconds', NULL, 0, 1, 't', 't'), "
       "(NULL, 'daily_active', 'N', 60, 'seconds', NULL, 0, 1, 't', 't'), "
       "('bad', 'daily_active', X'00', 60, 'seconds', NULL, 0, 1, 't', 't');",
       {"goals (goal_id 'bad', rowid 4)", "goals (goal_id NULL, rowid 2)", "goals (goal_id NULL, rowid 3)"},
       {{"get_all_goals", [](Database& db) { return count(get_all_goals(db)); }}}},
      {"focus_sessions",
       "DELETE FROM focus_sessions; INSERT INTO focus_sessions VALUES ('ok', " + t + ", 60, 'completed', " + t +
           ", NULL), (NULL, " + t + ", 60, 'completed', " + t + ", NULL), (NULL, " + t + ", 60, 'completed', " + t +
           ", NULL), ('bad', " + t + ", X'00', 'completed', " + t + ", NULL);",
       {"focus_sessions (id 'bad', rowid 4)", "focus_sessions (id NULL, rowid 2)", "focus_sessions (id NULL, rowid 3)"},
       {{"get_focus_history", [](Database& db) { return count(get_focus_history(db, 100)); }}}},
      // Every interruption here is the same application's: its id names none
      // of them apart.
      {"focus_interruptions",
       "DELETE FROM focus_sessions; INSERT INTO focus_sessions VALUES ('s', " + t + ", 60, 'completed', " + t +
           ", NULL); DELETE FROM focus_interruptions; INSERT INTO focus_interruptions VALUES "
           "('ok', 's', 'a', 'A', " + t + "), (NULL, 's', 'a', 'A', X'00'), (NULL, 's', 'a', 'A', X'00'), "
           "('bad', 's', 'a', 'A', X'00');",
       {"focus_interruptions (id 'bad', rowid 4)", "focus_interruptions (id NULL, rowid 2)",
        "focus_interruptions (id NULL, rowid 3)"},
       {{"get_focus_session_report", [](Database& db) -> Result<std::size_t> {
           // Reads the report of session 's', inserted by this case. A missing report is turned
           // into an error, so the case fails instead of counting zero interruptions.
           auto report = get_focus_session_report(db, "s");
           if (!report.ok()) return std::move(report).take_error();
           if (!*report) return err("no report");
           return (*report)->interruptions.size();
         }}}},
      {"milestone_events",
       "DELETE FROM milestone_events; INSERT INTO milestone_events VALUES ('ok', 'm', 't', 0, 't'), "
       "(NULL, 'm', 't', 0, 't'), (NULL, 'm', 't', 0, 't'), ('bad', 'm', X'00', 0, 't');",
       {"milestone_events (id 'bad', rowid 4)", "milestone_events (id NULL, rowid 2)",
        "milestone_events (id NULL, rowid 3)"},
       {{"get_pending_milestones", [](Database& db) { return count(get_pending_milestones(db)); }}}},
  };
  // Each table's rows are inserted once, and every reader of that table then reads them twice.
  for (const auto& c : cases) {
    exec(c.rows);
    for (const auto& reader : c.readers) {
      const std::string what = std::string(c.table) + " by " + reader.name;
      // Clears the record of rows already named, so each reader's first read logs its rows even
      // when an earlier reader of the same table named them already.
      forget_skipped_rows();
      {
        // Captures warnings only for this block. The first read must keep exactly the readable row
        // and name the others once each. A reader with an `only` list names just those rows, such
        // as the month readers of check-ins and shield usage, whose condition leaves the NULL keys
        // out.
        log::Capture capture(log::Level::Warn);
        auto kept = reader.read(*db_);
        // Stops the test at a failed read, since the count and the names below would then mean
        // nothing.
        ASSERT_TRUE(kept.ok()) << what << ": " << kept.error();
        EXPECT_EQ(*kept, 1u) << what;
        EXPECT_EQ(named_rows(capture.lines()), reader.only.empty() ? c.named : reader.only) << what;
      }
      {
        // The same reader reading again in the same run must log nothing at all.
        log::Capture capture(log::Level::Warn);
        auto kept = reader.read(*db_);
        ASSERT_TRUE(kept.ok()) << what << ": " << kept.error();
        EXPECT_EQ(capture.lines(), std::vector<std::string>{}) << what << ", read again";
      }
    }
  }
  // Leaves no record of the rows named here for whatever runs next in the process.
  forget_skipped_rows();
}

}  // namespace
}  // namespace dw

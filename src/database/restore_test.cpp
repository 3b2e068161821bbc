/*
 * Exercises the import_restore_data command end to end through the command fixture: exec seeds
 * tables with SQL, import or error send a document, and rows reads tables back with columns joined
 * by "|", rows by ";" and NULL written out. The tests pin how records are read (object or
 * positional form, required members, integer widths, key order), how each table merges a remote
 * record into an existing local row, what each counter counts, and how a failing table rolls back
 * alone. The round-trip tests build a page from the application's own feed commands and check that
 * importing it into the same database, or into an emptied one, brings the data back.
 */
#include <gtest/gtest.h>

#include "commands/data_test_fixture.h"
#include "database/classification.h"
#include "database/gamification.h"
#include "database/goals.h"
#include "records/focus.h"
#include "records/gamification.h"
#include "records/gamification_results.h"
#include "records/tracking.h"

namespace dw {
namespace {

class Restore : public testing::DataCommandsTest {
 protected:
  // The document is always wrapped as the "data" argument; import is for documents the command
  // accepts, refusal for those it rejects, returning the error text.
  std::string import(const std::string& data) { return ok("import_restore_data", R"({"data":)" + data + "}"); }
  std::string refusal(const std::string& data) {
    return error("import_restore_data", R"({"data":)" + data + "}");
  }
};

// The exact reply when nothing is merged: all sixteen counters at zero, in the reply's own key
// order, which differs from the merge order, so a change in either the order or a name breaks the
// string comparison.
constexpr const char* kZeroCounts =
    R"({"appsImported":0,"categoriesImported":0,"eventsImported":0,"checkInsImported":0,"goalsImported":0,)"
    R"("achievementsImported":0,"dailyAggsImported":0,"heatmapImported":0,"rulesImported":0,"streaksImported":0,)"
    R"("pointLogsImported":0,"userLevelsImported":0,"shieldsImported":0,"goalProgressImported":0,)"
    R"("userAppCategoriesImported":0,"shieldUsageImported":0})";

// Absent keys, sixteen nulls in positional form, a null list, an empty list and an unknown key
// ("other") all mean nothing to merge.
TEST_F(Restore, DocumentsWithNoListGivenChangeNothing) {
  // Categories and rules already hold rows before any seeding, so comparing their counts before
  // and after shows the import added nothing.
  const std::string before = rows("SELECT COUNT(*) FROM categories") + rows("SELECT COUNT(*) FROM rules");
  for (const char* doc : {"{}", "[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
                          R"({"apps":null,"events":[],"other":5})"})
    EXPECT_EQ(import(doc), kZeroCounts) << doc;
  EXPECT_EQ(rows("SELECT COUNT(*) FROM categories") + rows("SELECT COUNT(*) FROM rules"), before);
}

// Each malformed document is refused with the reader's message, prefixed by the command and
// argument name, before any table is touched.
TEST_F(Restore, ReadingRefusals) {
  // A complete check-in object; the cases below cut it just before "tier" to build records that
  // lack tier or give it the wrong type.
  const std::string check_in =
      R"({"date":"d","activeSec":1,"focusSec":1,"efficiency":1,"isValid":true,"isMakeup":false,"tier":"basic",)"
      R"("basePoints":1,"bonusMultiplier":1,"totalPoints":1,"createdAt":"t"})";
  struct Case {
    std::string data;
    const char* message;
  };
  // 2147483648 is one past the i32 maximum and 9223372036854775808 one past the i64 maximum; whole
  // floats such as 3.0 or 1e3 are still refused for integer members. In positional form every
  // member needs a position, optional ones included, so a two-element mapping needs five.
  // Missing-field errors appear only after all present keys are read, which is why a type error on
  // processName wins over the missing displayName. A tier member must be present, although null
  // basePoints is accepted.
  const Case cases[] = {
      {R"("x")", R"(invalid type: string "x", expected struct RestoreData)"},
      {R"({"apps":{}})", "invalid type: map, expected a sequence"},
      {R"({"apps":"a"})", R"(invalid type: string "a", expected a sequence)"},
      {R"({"apps":[5]})", "invalid type: integer `5`, expected struct RestoreApp"},
      {R"({"apps":[null]})", "invalid type: null, expected struct RestoreApp"},
      {R"({"apps":[{"appId":"a","displayName":"d"}]})", "missing field `processName`"},
      {R"({"apps":[{"appId":"a","processName":"p","displayName":"d","iconPath":5}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"heatmapHourly":[{"date":"d","hour":3.0,"activeSec":1,"idleSec":1,"scoreAvg":1}]})",
       "invalid type: floating point `3.0`, expected i32"},
      {R"({"heatmapHourly":[{"date":"d","hour":2147483648,"activeSec":1,"idleSec":1,"scoreAvg":1}]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"heatmapHourly":[{"date":"d","hour":1,"activeSec":9223372036854775808,"idleSec":1,"scoreAvg":1}]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"heatmapHourly":[{"date":"d","hour":1,"activeSec":1e3,"idleSec":1,"scoreAvg":1}]})",
       "invalid type: floating point `1000.0`, expected i64"},
      {R"({"heatmapHourly":[{"date":"d","hour":1,"activeSec":1,"idleSec":1,"scoreAvg":null}]})",
       "invalid type: null, expected f64"},
      {R"({"events":[{"id":"e","tsStart":"s","tsEnd":"e","appId":"a","inputActive":true,"idle":0}]})",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"userAppCategories":[["a","c"]]})", "invalid length 2, expected struct RestoreUserAppCategory with 5 elements"},
      {R"({"userAppCategories":[["a","c",null,"t","t",1]]})", "invalid length 6, expected fewer elements in array"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 15, expected struct RestoreData with 16 elements"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 17, expected fewer elements in array"},
      // Members and keys are met in ascending key order, whatever order they were written in.
      {R"({"rules":[{"ruleId":5}],"apps":[{"appId":"a"}]})", "missing field `processName`"},
      {R"({"streaks":[5],"shieldUsage":[5]})", "invalid type: integer `5`, expected struct RestoreShieldUsage"},
      {R"({"apps":[{"processName":5,"appId":6}]})", "invalid type: integer `6`, expected a string"},
      {R"({"apps":[{"processName":5}]})", "invalid type: integer `5`, expected a string"},
      {R"({"userAchievements":[{"achievementId":"a","unlockedAt":"t","progress":1,"progress":2,"notified":true}]})",
       "duplicate field `progress`"},
      {R"({"apps":[],"apps":[]})", "duplicate field `apps`"},
      {R"({"streaks":[{"streakId":"s","startDate":"d","length":1,"isCurrent":true,"rewardsClaimed":["7"]}]})",
       R"(invalid type: string "7", expected i32)"},
      {R"({"streaks":[{"streakId":"s","startDate":"d","length":1,"isCurrent":true,"rewardsClaimed":5}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"checkIns":[)" + check_in.substr(0, check_in.find(R"("tier")")) + R"("basePoints":1,"bonusMultiplier":1,"totalPoints":1,"createdAt":"t"}]})",
       "missing field `tier`"},
      {R"({"checkIns":[)" + check_in.substr(0, check_in.find(R"("tier")")) + R"("tier":5,"basePoints":null,"bonusMultiplier":null,"totalPoints":null,"createdAt":"t"}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"checkIns":[["d",1,1,1.0,true,false,"basic",1,1.0,1]]})",
       "invalid length 10, expected struct RestoreCheckIn with 11 elements"},
      {R"({"checkIns":[{"date":"d","activeSec":5.0}]})", "invalid type: floating point `5.0`, expected i64"},
      {R"({"goalProgress":[{"goalId":"g","date":"d","currentValue":1,"targetValue":1,"completed":true}]})",
       "missing field `id`"},
      {R"({"streaks":[["s","d",null,1,true]]})", "invalid length 5, expected struct RestoreStreak with 6 elements"},
      {R"({"userLevels":[{"id":"main","totalPoints":1,"currentLevel":2147483648,"pointsToNext":1,"updatedAt":"t"}]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"userAchievements":[{"achievementId":"a","unlockedAt":"t","progress":1,"notified":1}]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"goals":[{"goalId":"g","goalType":"x","name":"n","targetValue":1,"targetUnit":"s","isLimit":false,)"
       R"("createdAt":"c","updatedAt":"u"}]})",
       "missing field `enabled`"},
  };
  // The full message text must match, not just its start.
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.data), std::string("invalid args `data` for command `import_restore_data`: ") + c.message)
        << c.data;
  }
  // No refused document leaves an application behind.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM apps"), "0");
}

// Positional and object records mix in one document; the top-level "pageTitle" is an unknown key
// and is ignored. The check-in uses all eleven positions and the shield usage record is given
// positionally as date then usedAt.
TEST_F(Restore, RecordsReadInEitherFormAndStoreTextsAsReceived) {
  import(R"({"apps":[["a","p","d",null,null,null,null,null]],"pageTitle":1,)"
         R"("events":[{"id":"e","tsStart":"2024-05-01 10:00:00+02:00","tsEnd":"x","appId":"a","pageTitle":"P",)"
         R"("inputActive":true,"idle":false}],)"
         R"("checkIns":[["d",1,2,1,true,false,"gold",3,1,4,"created"]],)"
         R"("streaks":[{"streakId":"s","startDate":"d","length":1,"isCurrent":true,"rewardsClaimed":"[7,14]"}],)"
         R"("userAppCategories":[{"appId":"a","categoryId":"cat_dev","createdAt":"c","updatedAt":"u"}],)"
         R"("rules":[{"ruleId":"r","matchType":"Whatever","pattern":"p","categoryId":"","productivityScore":1,"enabled":true}],)"
         R"("shieldUsage":[["2024-05-01","used"]]})");
  // The time text with its +02:00 offset and the unparseable "x" are stored unchanged, while the
  // record's page title "P" is not stored at all.
  EXPECT_EQ(rows("SELECT id, ts_start, ts_end, page_title FROM activity_events"),
            "e|2024-05-01 10:00:00+02:00|x|NULL");
  // Integer 1 sent for efficiency and bonusMultiplier reads back as 1.0.
  EXPECT_EQ(rows("SELECT date, active_sec, focus_sec, efficiency, tier, base_points, bonus_multiplier, total_points, "
                 "created_at FROM check_ins"),
            "d|1|2|1.0|gold|3|1.0|4|created");
  // The rewards text is stored as received, and the absent end date becomes NULL.
  EXPECT_EQ(rows("SELECT rewards_claimed, end_date FROM streaks"), "[7,14]|NULL");
  EXPECT_EQ(rows("SELECT custom_name FROM user_app_categories"), "NULL");
  // The rules feed sends a rule without category as "", which names no
  // category; it comes back as a rule without category.
  EXPECT_EQ(rows("SELECT match_type, category_id FROM rules WHERE rule_id = 'r'"), "Whatever|NULL");
  // The positional pair is read as date, then usedAt, so "used" lands in used_at.
  EXPECT_EQ(rows("SELECT shield_usage.used_at FROM shield_usage"), "used");
}

// Seeds one local row per table, with values chosen to show which merged fields keep their local
// value and which take the remote one.
TEST_F(Restore, MergeRules) {
  // The goal progress, check-in and streak tables each get a second row whose remote counterpart
  // is not larger than the local one, to show that it stays untouched.
  exec(R"sql(
    INSERT INTO apps VALUES ('a', 'old', 'Old', 'local.png', 'b', NULL, 'x.exe', NULL), ('n', 'n', 'N', NULL, NULL, NULL, NULL, NULL);
    INSERT INTO user_app_categories VALUES ('a', 'cat_dev', NULL, 'c0', 'u0'), ('n', 'cat_dev', 'mine', 'c0', 'u0');
    INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled, is_focus_whitelist)
      VALUES ('r', 'process', 'p', NULL, 0, 1, 1);
    INSERT INTO daily_agg VALUES ('d1', 100, 1, 1, 1, 'x', 'u0'), ('d2', 100, 1, 1, 1, 'x', 'u0');
    INSERT INTO heatmap_hourly VALUES ('d', 1, 50, 5, 0.5);
    INSERT INTO goals VALUES ('g', 'daily_focus', 'Old', 10, 'seconds', NULL, 0, 1, 'c0', 'u0');
    INSERT INTO goal_progress VALUES ('local', 'g', 'd', 5, 10, 0, NULL), ('keep', 'g', 'e', 5, 10, 0, NULL);
    INSERT INTO user_achievements VALUES ('ach', '2024-05-01', 3, 1);
    INSERT INTO check_ins VALUES ('d', 1, 1, 0.1, 0, 1, 'c0', 'basic', 1, 1.0, 5), ('e', 1, 1, 0.1, 0, 1, 'c0', 'basic', 1, 1.0, 5);
    INSERT INTO streaks VALUES ('s', 'd0', 'e0', 5, 1, '[7]'), ('t', 'd0', 'e0', 5, 1, '[7]');
    UPDATE protection_shields SET total = 1, max_hold = 2, updated_at = 'u0';
    INSERT INTO user_level VALUES ('main', 100, 3, 50, 'u0');
    INSERT INTO point_logs VALUES ('p', 'share', 1, 'local', 'c0');
    INSERT INTO shield_usage VALUES ('d', 'local');
  )sql");
  import(R"({
    "apps":[{"appId":"a","processName":"new","displayName":"New","iconPath":"remote.png","bundleId":null,"bundlePath":"bp"},
            {"appId":"n","processName":"n","displayName":"N","iconPath":"remote.png"},
            {"appId":"z","processName":"z","displayName":"Z","iconPath":"C:\\remote\\x.png"}],
    "categories":[{"categoryId":"cat_dev","name":"Dev","color":"#0","scoreDefault":1,"isCustom":true,"sortOrder":9}],
    "userAppCategories":[{"appId":"a","categoryId":"cat_other","customName":"remote","createdAt":"c1","updatedAt":"u1"},
                         {"appId":"n","categoryId":"cat_other","customName":"remote","createdAt":"c1","updatedAt":"u1"}],
    "rules":[{"ruleId":"r","matchType":"domain","pattern":"q","categoryId":"cat_dev","productivityScore":0.5,"enabled":false}],
    "dailyAggs":[{"date":"d1","totalActiveSec":100,"totalIdleSec":9,"focusSec":9,"scoreSum":9,"topAppIds":"y","updatedAt":"u1"},
                 {"date":"d2","totalActiveSec":101,"totalIdleSec":9,"focusSec":9,"scoreSum":9,"updatedAt":"u1"}],
    "heatmapHourly":[{"date":"d","hour":1,"activeSec":60,"idleSec":6,"scoreAvg":0.6}],
    "goals":[{"goalId":"g","goalType":"other","name":"New","targetValue":20,"targetUnit":"minutes","categoryId":"cat_dev",
              "isLimit":true,"enabled":false,"createdAt":"c1","updatedAt":"u1"}],
    "goalProgress":[{"id":"remote","goalId":"g","date":"d","currentValue":7,"targetValue":99,"completed":true,"completedAt":"t1"},
                    {"id":"keep2","goalId":"g","date":"e","currentValue":5,"targetValue":99,"completed":true}],
    "userAchievements":[{"achievementId":"ach","unlockedAt":"2024-06-01","progress":9,"notified":false}],
    "checkIns":[{"date":"d","activeSec":2,"focusSec":2,"efficiency":0.2,"isValid":true,"isMakeup":false,"tier":"perfect",
                 "basePoints":2,"bonusMultiplier":2,"totalPoints":6,"createdAt":"c1"},
                {"date":"e","activeSec":2,"focusSec":2,"efficiency":0.2,"isValid":true,"isMakeup":false,"tier":"perfect",
                 "basePoints":2,"bonusMultiplier":2,"totalPoints":5,"createdAt":"c1"}],
    "streaks":[{"streakId":"s","startDate":"d1","endDate":"e1","length":6,"isCurrent":false},
               {"streakId":"t","startDate":"d1","endDate":"e1","length":5,"isCurrent":false,"rewardsClaimed":"[]"}],
    "protectionShields":[{"id":"main","total":2,"maxHold":5,"updatedAt":"u1"},{"id":"other","total":1,"maxHold":1,"updatedAt":"u1"}],
    "userLevels":[{"id":"main","totalPoints":101,"currentLevel":1,"pointsToNext":9,"updatedAt":"u1"}],
    "pointLogs":[{"logId":"p","source":"remote","points":9,"createdAt":"c1"},{"logId":"q","source":"Nope","points":2,"createdAt":"c1"}],
    "shieldUsage":[{"date":"d","usedAt":"remote"},{"date":"e","usedAt":"remote"}]})");
  // For apps, the remote process and display names replace the local ones, a null or absent member
  // (bundleId) keeps the local value, and a given one (bundlePath) fills an empty column. The
  // category takes the remote values. A mapping keeps its local category and times and takes the
  // remote custom name only where the local one is NULL ("mine" stays). The rule takes every sent
  // member but keeps is_focus_whitelist, which the record does not carry.
  struct Case {
    const char* query;
    const char* want;
  };
  // Daily aggregates are replaced only when the remote active total is larger: d1 (100 against
  // 100) keeps every local value, d2 (101 against 100) takes the remote row with the absent top
  // apps as NULL. A goal takes the remote members but keeps its local enabled flag and creation
  // time. Progress is matched by goal and date, keeping the local id and target: "d" takes current
  // value 7 over 5, "e" with 5 against 5 stays as it was.
  const Case cases[] = {
      // No icon path comes from another machine, for a new row or one without an icon.
      {"SELECT * FROM apps ORDER BY app_id",
       "a|new|New|local.png|b|bp|x.exe|NULL;n|n|N|NULL|NULL|NULL|NULL|NULL;z|z|Z|NULL|NULL|NULL|NULL|NULL"},
      {"SELECT * FROM categories WHERE category_id = 'cat_dev'", "cat_dev|Dev|#0|1.0|NULL|NULL|1|9"},
      {"SELECT * FROM user_app_categories ORDER BY app_id", "a|cat_dev|remote|c0|u0;n|cat_dev|mine|c0|u0"},
      {"SELECT rule_id, match_type, pattern, category_id, productivity_score, enabled, is_focus_whitelist FROM rules "
       "WHERE rule_id = 'r'",
       "r|domain|q|cat_dev|0.5|0|1"},
      {"SELECT * FROM daily_agg ORDER BY date", "d1|100|1|1|1.0|x|u0;d2|101|9|9|9.0|NULL|u1"},
      {"SELECT * FROM heatmap_hourly", "d|1|60|6|0.6"},
      {"SELECT * FROM goals", "g|other|New|20|minutes|cat_dev|1|1|c0|u1"},
      {"SELECT * FROM goal_progress ORDER BY date", "local|g|d|7|10|1|t1;keep|g|e|5|10|0|NULL"},
      {"SELECT * FROM user_achievements", "ach|2024-05-01|9|1"},
      {"SELECT * FROM check_ins ORDER BY date",
       "d|2|2|0.2|1|1|c0|perfect|2|2.0|6;e|1|1|0.1|0|1|c0|basic|1|1.0|5"},
      {"SELECT * FROM streaks ORDER BY streak_id", "s|d0|e1|6|0|NULL;t|d0|e0|5|1|[7]"},
      {"SELECT id, total, max_hold, updated_at FROM protection_shields ORDER BY id", "main|2|2|u1;other|1|1|u1"},
      {"SELECT * FROM user_level", "main|101|1|9|u1"},
      {"SELECT * FROM point_logs ORDER BY log_id", "p|share|1|local|c0;q|Nope|2|NULL|c1"},
      {"SELECT * FROM shield_usage ORDER BY date", "d|local;e|remote"},
  };
  // Check-in "d" takes the remote values (6 points over 5) but keeps its creation time and its
  // local second flag, while "e" (5 against 5) stays. Streak "s" (length 6 over 5) keeps its start
  // date and loses its rewards to the absent member, while "t" stays. Shields take total and time
  // but keep max_hold, and "other" is inserted. Point logs and shield usage only add rows: "p" and
  // "d" stay local, and "q" has no fourth column in the record.
  for (const auto& c : cases) EXPECT_EQ(rows(c.query), c.want) << c.query;
}

// Counters for the add-only tables count only inserted rows, while daily aggregates count every
// record, merged or not.
TEST_F(Restore, CountersAndASecondImportOfTheSamePage) {
  exec(R"sql(
    INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a', 'a');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES ('old1', 's', 'e', 'a'), ('old2', 's', 'e', 'a');
  )sql");
  // Builds an event record for the given id, naming the seeded application "a".
  auto event = [](const char* id) {
    return std::string(R"({"id":")") + id + R"(","tsStart":"2024","tsEnd":"2025","appId":"a","inputActive":true,"idle":true})";
  };
  // Six events: n1, n2 and n3 are new, old1 and old2 already exist, and n1 repeats. Two aggregates
  // share date "d", the second with the larger active total.
  const std::string page =
      R"({"events":[)" + event("n1") + "," + event("n2") + "," + event("old1") + "," + event("n3") + "," +
      event("old2") + "," + event("n1") + R"(],)"
      R"("dailyAggs":[{"date":"d","totalActiveSec":1,"totalIdleSec":0,"focusSec":0,"scoreSum":0,"updatedAt":"u"},)"
      R"({"date":"d","totalActiveSec":2,"totalIdleSec":0,"focusSec":0,"scoreSum":0,"updatedAt":"u2"}],)"
      R"("pointLogs":[{"logId":"p","source":"s","points":1,"createdAt":"c"}],)"
      R"("shieldUsage":[{"date":"d","usedAt":"u"}]})";
  const std::string first = import(page);
  // Three events are added: the repeated n1 and the two existing ids are skipped.
  EXPECT_NE(first.find(R"("eventsImported":3)"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("dailyAggsImported":2)"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("pointLogsImported":1)"), std::string::npos) << first;
  // An existing event is not overwritten by the page's version.
  EXPECT_EQ(rows("SELECT ts_start FROM activity_events WHERE id = 'old1'"), "s");
  // The later record for "d" (2 over 1) replaced the earlier one within the same page.
  EXPECT_EQ(rows("SELECT total_active_sec, updated_at FROM daily_agg"), "2|u2");

  const std::string snapshot = rows("SELECT * FROM activity_events ORDER BY id") + rows("SELECT * FROM daily_agg");
  // Importing the same page again adds nothing, yet the aggregate counter still reports both
  // records.
  const std::string second = import(page);
  EXPECT_NE(second.find(R"("eventsImported":0)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("dailyAggsImported":2)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("pointLogsImported":0)"), std::string::npos) << second;
  EXPECT_NE(second.find(R"("shieldUsageImported":0)"), std::string::npos) << second;
  EXPECT_EQ(rows("SELECT * FROM activity_events ORDER BY id") + rows("SELECT * FROM daily_agg"), snapshot);
}

// Covers three failures: a missing application, a missing table and an id collision.
TEST_F(Restore, AFailingTableRollsBackAloneAndStopsTheImport) {
  // The page's application is merged (step 1) before its events (step 5); an
  // event naming an unknown application fails the events step as a whole.
  const std::string page =
      R"({"apps":[{"appId":"a","processName":"a","displayName":"A"}],)"
      R"("events":[{"id":"ok","tsStart":"s","tsEnd":"e","appId":"a","inputActive":true,"idle":false},)"
      R"({"id":"bad","tsStart":"s","tsEnd":"e","appId":"nowhere","inputActive":true,"idle":false}],)"
      R"("dailyAggs":[{"date":"d","totalActiveSec":1,"totalIdleSec":0,"focusSec":0,"scoreSum":0,"updatedAt":"u"}]})";
  // The error text is a fixed prefix followed by the database's own message.
  EXPECT_EQ(error("import_restore_data", R"({"data":)" + page + "}"), "导入恢复数据失败: FOREIGN KEY constraint failed");
  // Applications committed in their own transaction before the events step failed.
  EXPECT_EQ(rows("SELECT app_id FROM apps"), "a");
  // The valid "ok" event is rolled back together with the bad one.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM activity_events"), "0");
  // Daily aggregates come after events, so the import stopped before reaching them.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM daily_agg"), "0");

  // A failure late in the page keeps the earlier tables and skips the later ones.
  exec("DROP TABLE user_level");
  // Streaks merge at step 12, user levels at step 14, and shield usage at step 16.
  EXPECT_EQ(error("import_restore_data",
                  R"({"data":{"streaks":[{"streakId":"s","startDate":"d","length":1,"isCurrent":true}],)"
                  R"("userLevels":[{"id":"main","totalPoints":1,"currentLevel":1,"pointsToNext":1,"updatedAt":"u"}],"shieldUsage":[{"date":"d","usedAt":"u"}]}})"),
            "导入恢复数据失败: no such table: user_level");
  EXPECT_EQ(rows("SELECT streak_id FROM streaks"), "s");
  // Shield usage was never reached after the user levels step failed.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM shield_usage"), "0");

  // A progress row whose id belongs to another goal and date.
  exec("INSERT INTO goal_progress VALUES ('id1', 'g', 'd', 1, 1, 0, NULL)");
  // Progress rows are matched by goal and date, so "id1" for goal h and date x is an insert that
  // collides with the local id.
  EXPECT_EQ(error("import_restore_data",
                  R"({"data":{"goalProgress":[{"id":"new","goalId":"h","date":"d","currentValue":1,"targetValue":1,"completed":false},)"
                  R"({"id":"id1","goalId":"h","date":"x","currentValue":1,"targetValue":1,"completed":false}]}})"),
            "导入恢复数据失败: UNIQUE constraint failed: goal_progress.id");
  // The earlier insert of "new" is rolled back with the rest of the table's part.
  EXPECT_EQ(rows("SELECT id FROM goal_progress"), "id1");
}

// Every synchronised table as the application writes it, with the forms that
// differ between the feeds and the restore records: NULL tiers and points,
// claimed rewards, goal times with "+00:00", a progress row without id.
constexpr const char* kEveryTable = R"sql(
  INSERT INTO apps VALUES ('a', 'code', 'Code', NULL, NULL, NULL, '/usr/bin/code', 'code.desktop');
  INSERT INTO user_app_categories VALUES ('a', 'cat_dev', 'Editor', '2024-05-01T08:00:00+00:00', '2024-05-01T08:00:00+00:00');
  INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled, is_focus_whitelist)
    VALUES ('mine', 'title', 'notes', NULL, 0.25, 1, 1);
  INSERT INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, input_active, idle)
    VALUES ('e1', '2024-05-01T08:00:00.5+00:00', '2024-05-01T09:00:00+00:00', 'a', 'h', 'example.com', 'Page', 1, 0),
    ('e2', '2024-05-01T09:00:00+00:00', '2024-05-01T09:10:00+00:00', 'a', NULL, NULL, NULL, 0, 1);
  INSERT INTO daily_agg VALUES ('2024-05-01', 3600, 600, 1800, 12.5, '["a"]', '2024-05-01T09:10:00+00:00');
  INSERT INTO heatmap_hourly VALUES ('2024-05-01', 8, 3600, 600, 0.5);
  INSERT INTO goals VALUES ('g1', 'daily_focus', 'Focus', 3600, 'seconds', NULL, 0, 1,
    '2024-05-01T07:00:00+00:00', '2024-05-01T07:30:00.25+00:00');
  INSERT INTO goal_progress VALUES ('g1_2024-05-01', 'g1', '2024-05-01', 1800, 3600, 0, NULL),
    (NULL, 'g1', '2024-05-02', 3600, 3600, 1, '2024-05-02T10:00:00+00:00');
  INSERT INTO user_achievements VALUES ('first_day', '2024-05-01T09:00:00+00:00', 1, 1);
  INSERT INTO check_ins VALUES ('2024-05-01', 3600, 1800, 0.5, 1, 0, '2024-05-01T10:00:00+00:00', NULL, NULL, NULL, NULL),
    ('2024-05-02', 7200, 3600, 0.5, 1, 0, '2024-05-02T10:00:00+00:00', 'quality', 20, 1.5, 30);
  INSERT INTO streaks VALUES ('s1', '2024-05-01', NULL, 2, 1, '[7,14]'), ('s0', '2024-04-01', '2024-04-02', 2, 0, NULL);
  UPDATE protection_shields SET total = 1, updated_at = '2024-05-01T10:00:00+00:00';
  INSERT INTO user_level VALUES ('main', 130, 2, 70, '2024-05-02T10:00:00+00:00');
  INSERT INTO point_logs VALUES ('p1', 'check_in', 30, 'daily', '2024-05-02T10:00:00+00:00');
  INSERT INTO shield_usage VALUES ('2024-04-30', '2024-05-01T10:00:00+00:00');
)sql";

// Builds a page from the application's own feeds, so its forms are those the feeds produce rather
// than those written by hand.
class RoundTrip : public Restore {
 protected:
  // A failing feed is reported and replaced by an empty array, so the document still has a list
  // for that key.
  Json feed(std::string_view name, const char* args = "{}") {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? *r : Json::array();
  }

  // The sixteen lists as the synchronisation engine uploads them, which are
  // also what the service hands back in its pages.
  Json upload_document() {
    Json d = Json::object();
    Json apps = feed("get_all_apps");
    // The feed's icon data is not a member of a restore app record.
    for (auto& a : apps) a.erase("iconData");
    d["apps"] = apps;
    d["categories"] = feed("get_all_categories");
    d["events"] = feed("get_events_since", R"({"limit":100000})");
    d["checkIns"] = feed("get_all_check_ins");
    d["userAchievements"] = feed("get_all_user_achievements");
    d["pointLogs"] = feed("get_point_logs_since");
    // User level and shields come from direct calls rather than feeds, and get the "main" id the
    // restore records need.
    Json level = to_json(*get_user_level(*db_, SysTime{}));
    level["id"] = "main";
    d["userLevels"] = Json::array({level});
    d["streaks"] = feed("get_all_streaks");
    Json shields = to_json(get_protection_shields(*db_));
    // The used dates are not a member of the shield record.
    shields.erase("usedDates");
    shields["id"] = "main";
    d["protectionShields"] = Json::array({shields});
    Json goals = Json::array();
    auto all_goals = get_all_goals(*db_);
    for (const auto& g : *all_goals) goals.push_back(to_json(g));
    d["goals"] = goals;
    Json progress = feed("get_goal_progress_since");
    for (auto& p : progress) {
      // The seeded progress row without an id gets goalId + "_" + date, matching the id in the
      // expected result such as g1 followed by its date.
      if (!p.contains("id") || p["id"].is_null()) p["id"] = p["goalId"].get<std::string>() + "_" + p["date"].get<std::string>();
    }
    d["goalProgress"] = progress;
    d["dailyAggs"] = feed("get_daily_aggs_since");
    d["heatmapHourly"] = feed("get_heatmap_hourly_since");
    d["rules"] = feed("get_all_rules");
    Json mappings = Json::array();
    auto all_mappings = get_user_app_categories(*db_);
    for (const auto& m : *all_mappings) {
      Json j = to_json(m);
      // These fixed later times do not affect the result, because a mapping merge keeps its local
      // creation and update times.
      j["createdAt"] = "2030-01-01T00:00:00.000Z";
      j["updatedAt"] = "2030-01-01T00:00:00.000Z";
      mappings.push_back(j);
    }
    d["userAppCategories"] = mappings;
    d["shieldUsage"] = feed("get_all_shield_usage");
    return d;
  }

  // Dumps every merged table ordered by its key, so two snapshots compare independently of
  // insertion order.
  std::string snapshot() {
    static const char* const kTables[] = {
        "apps ORDER BY app_id", "categories ORDER BY category_id", "user_app_categories ORDER BY app_id",
        "rules ORDER BY rule_id", "activity_events ORDER BY id", "daily_agg ORDER BY date",
        "heatmap_hourly ORDER BY date, hour", "goals ORDER BY goal_id", "goal_progress ORDER BY goal_id, date",
        "user_achievements ORDER BY achievement_id", "check_ins ORDER BY date", "streaks ORDER BY streak_id",
        "protection_shields ORDER BY id", "user_level ORDER BY id", "point_logs ORDER BY log_id",
        "shield_usage ORDER BY date"};
    std::string out;
    for (const char* t : kTables) out += std::string(t) + ": " + rows(std::string("SELECT * FROM ") + t) + "\n";
    return out;
  }
};

// Re-importing the uploaded page into the database it came from must change no row, although
// several texts differ in form.
TEST_F(RoundTrip, UnchangedDataComesBackUnchanged) {
  exec(kEveryTable);
  const std::string before = snapshot();
  const Json doc = upload_document();
  // The check-in without a tier reaches the page as null, and the rewards text reaches it as an
  // array.
  ASSERT_EQ(doc["checkIns"][0]["tier"], nullptr);
  ASSERT_TRUE(doc["streaks"][1]["rewardsClaimed"].is_array());

  const std::string counts = ok("import_restore_data", R"({"data":)" + to_compact(doc) + "}");
  // Both events already exist, so none is added.
  EXPECT_NE(counts.find(R"("eventsImported":0)"), std::string::npos) << counts;
  EXPECT_EQ(snapshot(), before);
}

// After the tables are emptied, the same page must rebuild them.
TEST_F(RoundTrip, AFreshDatabaseTakesTheWholeUpload) {
  exec(kEveryTable);
  const Json doc = upload_document();
  // Categories and seeded rules other than "mine" are kept, and shields are zeroed rather than
  // deleted because the merge updates the existing row.
  exec(R"sql(
    DELETE FROM activity_events; DELETE FROM user_app_categories; DELETE FROM apps; DELETE FROM daily_agg;
    DELETE FROM heatmap_hourly; DELETE FROM goal_progress; DELETE FROM goals; DELETE FROM user_achievements;
    DELETE FROM check_ins; DELETE FROM streaks; DELETE FROM user_level; DELETE FROM point_logs;
    DELETE FROM shield_usage; DELETE FROM rules WHERE rule_id = 'mine';
    UPDATE protection_shields SET total = 0;
  )sql");
  ok("import_restore_data", R"({"data":)" + to_compact(doc) + "}");
  // Times come back in the feed's text form (Z suffix, three fraction digits for a half second,
  // none for whole seconds) because texts are stored as received, and page titles are not
  // restored.
  EXPECT_EQ(rows("SELECT id, ts_start, app_id, page_title FROM activity_events ORDER BY id"),
            "e1|2024-05-01T08:00:00.500Z|a|NULL;e2|2024-05-01T09:00:00Z|a|NULL");
  EXPECT_EQ(rows("SELECT date, tier, base_points, bonus_multiplier, total_points FROM check_ins ORDER BY date"),
            "2024-05-01|NULL|NULL|NULL|NULL;2024-05-02|quality|20|1.5|30");
  // The NULL rewards of s0 travel as an empty array and are stored as "[]".
  EXPECT_EQ(rows("SELECT streak_id, rewards_claimed FROM streaks ORDER BY streak_id"), "s0|[];s1|[7,14]");
  // The id-less progress row comes back with the id built in upload_document.
  EXPECT_EQ(rows("SELECT id, current_value FROM goal_progress ORDER BY date"),
            "g1_2024-05-01|1800;g1_2024-05-02|3600");
  EXPECT_EQ(rows("SELECT total_points, current_level FROM user_level"), "130|2");
  EXPECT_EQ(rows("SELECT total FROM protection_shields"), "1");
  // is_focus_whitelist is not in the rule record, so the re-created rule gets 0 although the seed
  // had 1.
  EXPECT_EQ(rows("SELECT category_id, is_focus_whitelist FROM rules WHERE rule_id = 'mine'"), "NULL|0");
}

// A goal update time that names the same instant in a different text keeps the local text; any
// other text, parseable or not, replaces it.
TEST_F(Restore, AGoalKeepsItsUpdateTextOnlyForTheSameMoment) {
  exec("INSERT INTO goals VALUES ('g', 'daily_focus', 'G', 1, 'seconds', NULL, 0, 1, 'c', '2024-05-01T07:30:00.25+00:00')");
  auto goal = [](const char* updated) {
    return std::string(R"({"goals":[{"goalId":"g","goalType":"daily_focus","name":"G","targetValue":1,)"
                       R"("targetUnit":"seconds","isLimit":false,"enabled":true,"createdAt":"c","updatedAt":")") +
           updated + R"("}]})";
  };
  import(goal("2024-05-01T07:30:00.250Z"));
  // The Z form with three fraction digits names the same instant as the stored "+00:00" text, so
  // the stored text stays.
  EXPECT_EQ(rows("SELECT updated_at FROM goals"), "2024-05-01T07:30:00.25+00:00");
  import(goal("2024-05-01T07:31:00Z"));
  // A different instant replaces the stored text.
  EXPECT_EQ(rows("SELECT updated_at FROM goals"), "2024-05-01T07:31:00Z");
  import(goal("later"));
  // An unparseable time cannot be matched to the stored instant, so it replaces it as well.
  EXPECT_EQ(rows("SELECT updated_at FROM goals"), "later");
}

}  // namespace
}  // namespace dw

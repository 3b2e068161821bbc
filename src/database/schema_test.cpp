/*
 * Tests create_database against fresh files, second opens of one file, hand-built older files,
 * user edits and unreadable files, and checks the default rule table on its own. Each test gets
 * its own temporary directory, and the helpers below run SQL under the database's lock and read
 * results back as rows of text, so expected values compare as strings. A snapshot of every table
 * plus sqlite_master lets a test compare two opens of the same file. Classification of Linux
 * executables is checked through get_detected_apps on rows the test inserts.
 */
#include "database/schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "database/classification.h"
#include "database/default_rules.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

// One empty directory per test, removed again when the test ends.
class TempDir {
 public:
  TempDir() {
    // The process id keeps concurrent test processes apart and the test name keeps tests apart;
    // the loop in CategorySeedingAfterUserDeletions reuses one name, but each iteration's TempDir
    // is destroyed before the next is built.
    path_ = fs::temp_directory_path() / ("dw-schema-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same pid and test name left behind.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path file() const { return path_ / "dayweaver.db"; }

 private:
  fs::path path_;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; the null return lets the caller's ASSERT_TRUE(db) stop the test.
std::shared_ptr<Database> open_ok(const fs::path& p) {
  auto db = create_database(p);
  EXPECT_TRUE(db.ok()) << db.error();
  return db.ok() ? *db : nullptr;
}

// The ASSERT here returns only from this helper, not from the test that called it; the failure is
// still recorded, with the SQL that failed.
void exec_ok(Database& db, const std::string& sql) {
  auto g = db.lock();
  auto st = g->exec(sql);
  ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
}

// Returns the status instead of asserting, for tests that expect a statement to be refused.
Status exec(Database& db, const std::string& sql) {
  auto g = db.lock();
  return g->exec(sql);
}

// Every row of the query, each column as text ("NULL" for null).
std::vector<std::vector<std::string>> rows(Database& db, const std::string& sql) {
  // The lock is held for the whole query, including every step.
  auto g = db.lock();
  auto s = g->prepare(sql);
  EXPECT_TRUE(s.ok()) << s.error();
  std::vector<std::vector<std::string>> out;
  if (!s.ok()) return out;
  while (true) {
    auto r = s->step();
    EXPECT_TRUE(r.ok()) << r.error();
    // Stops both on a step error and when the statement has no more rows.
    if (!r.ok() || !*r) break;
    std::vector<std::string> row;
    for (int i = 0; i < s->column_count(); ++i) row.push_back(s->is_null(i) ? "NULL" : s->col_text(i));
    out.push_back(std::move(row));
  }
  return out;
}

// Parses the first column of the first row; -1 means the query gave no row at all, which no
// COUNT(*) can return.
std::int64_t count(Database& db, const std::string& sql) {
  auto r = rows(db, sql);
  return r.empty() ? -1 : std::stoll(r[0][0]);
}

std::vector<std::string> columns(Database& db, const std::string& table) {
  std::vector<std::string> out;
  // Ordering by cid gives declaration order, so .back() is the column added last. The table name
  // is put into the SQL text as given.
  for (auto& r : rows(db, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid")) out.push_back(r[0]);
  return out;
}

// Every user table's rows, to compare two states of one file.
std::map<std::string, std::vector<std::vector<std::string>>> snapshot(Database& db) {
  std::map<std::string, std::vector<std::vector<std::string>>> out;
  for (auto& t : rows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
    out[t[0]] = rows(db, "SELECT * FROM \"" + t[0] + "\" ORDER BY 1");
  // The schema rows are included so an added or changed table, index or trigger also counts as a
  // difference between two snapshots.
  out["(schema)"] = rows(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
  return out;
}

TEST(Schema, FreshFileHasEveryTableIndexAndSeedRow) {
  TempDir dir;
  auto db = open_ok(dir.file());
  ASSERT_TRUE(db);

  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), 28);
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"), 12);
  EXPECT_EQ(count(*db, "SELECT events FROM event_totals"), 0);
  EXPECT_EQ(rows(*db, "SELECT id, total, max_hold FROM protection_shields"),
            (std::vector<std::vector<std::string>>{{"main", "0", "2"}}));
  auto shield_time = rows(*db, "SELECT updated_at FROM protection_shields")[0][0];
  EXPECT_TRUE(shield_time.ends_with("+00:00")) << shield_time;
  // Index 10 is the character right after the YYYY-MM-DD date, so this, together with the +00:00
  // suffix, checks for ISO-8601 text with an explicit UTC offset.
  EXPECT_EQ(shield_time[10], 'T');

  // rowid order is insertion order, which default_categories() fixes.
  EXPECT_EQ(rows(*db, "SELECT category_id, name, color, score_default, icon, description, is_custom, sort_order "
                      "FROM categories ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{
                {"cat_dev", "开发", "#22C55E", "0.95", "NULL", "NULL", "0", "0"},
                {"cat_design", "设计", "#F24E1E", "0.85", "NULL", "NULL", "0", "0"},
                {"cat_comm", "沟通", "#4A154B", "0.5", "NULL", "NULL", "0", "0"},
                {"cat_browse", "浏览", "#4285F4", "0.6", "NULL", "NULL", "0", "0"},
                {"cat_docs", "文档", "#FF6D01", "0.7", "NULL", "NULL", "0", "0"},
                {"cat_media", "娱乐", "#EF4444", "-0.5", "NULL", "NULL", "0", "0"},
                {"cat_other", "其他", "#666666", "0.0", "NULL", "NULL", "0", "0"},
            }));

  // MIN(score) > -1.0 reads "1" when every score in the group is above -1, and SUM(enabled = 1)
  // equal to COUNT(*) means every rule is enabled. The counts add up to 10+23+1+18+9+39+5+24+8+14
  // = 151, the long-standing set; the 27 Linux rules below bring the total to 178.
  EXPECT_EQ(rows(*db, "SELECT category_id, match_type, COUNT(*), MIN(productivity_score) > -1.0, "
                      "SUM(enabled = 1), SUM(is_focus_whitelist = 0) FROM rules WHERE rule_id NOT LIKE 'rule_linux_%' "
                      "GROUP BY category_id, match_type ORDER BY category_id, match_type"),
            (std::vector<std::vector<std::string>>{
                {"cat_browse", "process", "10", "1", "10", "10"},
                {"cat_comm", "process", "23", "1", "23", "23"},
                {"cat_design", "domain", "1", "1", "1", "1"},
                {"cat_design", "process", "18", "1", "18", "18"},
                {"cat_dev", "domain", "9", "1", "9", "9"},
                {"cat_dev", "process", "39", "1", "39", "39"},
                {"cat_docs", "domain", "5", "1", "5", "5"},
                {"cat_docs", "process", "24", "1", "24", "24"},
                {"cat_media", "domain", "8", "1", "8", "8"},
                {"cat_media", "process", "14", "1", "14", "14"},
            }));
  // The Linux names: process rules only, enabled, none blocking or on the focus whitelist.
  EXPECT_EQ(rows(*db, "SELECT COUNT(*), SUM(match_type = 'process'), MIN(productivity_score) > -1.0, SUM(enabled = 1), "
                      "SUM(is_focus_whitelist = 0) FROM rules WHERE rule_id LIKE 'rule_linux_%'"),
            (std::vector<std::vector<std::string>>{{"27", "27", "1", "27", "27"}}));
  // Entertainment scores below zero, everything else above.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM rules WHERE (category_id = 'cat_media') != (productivity_score < 0)"), 0);

  // Columns only added by migration sit at the end of their tables.
  EXPECT_EQ(columns(*db, "rules").back(), "is_focus_whitelist");
  EXPECT_EQ(columns(*db, "activity_events").back(), "page_title");
  EXPECT_EQ(columns(*db, "achievements"),
            (std::vector<std::string>{"achievement_id", "name", "description", "icon", "category", "condition_type",
                                      "condition_metric", "condition_value", "points", "rarity", "hidden",
                                      "start_date", "end_date"}));
  // The column must be INTEGER, default 0 and nullable. "notnull" is quoted because NOTNULL is an
  // SQLite keyword.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM pragma_table_info('rules') WHERE name='is_focus_whitelist' "
                       "AND type='INTEGER' AND dflt_value='0' AND \"notnull\"=0"),
            1);
}

TEST(Schema, DefaultRuleTableIsInternallyConsistent) {
  std::map<std::string, int> ids;
  for (const auto& r : default_rules()) {
    ++ids[r.rule_id];
    std::string type = r.match_type, pattern = r.pattern;
    EXPECT_TRUE(type == "process" || type == "domain") << r.rule_id;
    EXPECT_FALSE(pattern.empty()) << r.rule_id;
    if (type == "domain") {
      EXPECT_EQ(pattern.find("://"), std::string::npos) << r.rule_id;
      EXPECT_EQ(pattern.find('/'), std::string::npos) << r.rule_id;
      EXPECT_FALSE(pattern.starts_with("www.")) << r.rule_id;
      EXPECT_NE(pattern.find('.'), std::string::npos) << r.rule_id;
    }
  }
  // The map has one entry per distinct id, so its size equals the rule count only when no id
  // repeats.
  EXPECT_EQ(ids.size(), default_rules().size()) << "rule ids repeat";
  EXPECT_EQ(default_rules().size(), 178u);
  // The first 151 are the long-standing set; the Linux names follow them.
  EXPECT_EQ(std::string(default_rules()[150].rule_id), "rule_figmaweb");
  for (const auto& r : default_rules().subspan(151)) EXPECT_TRUE(std::string(r.rule_id).starts_with("rule_linux_"));
}

// The executables common Linux desktops run fall into a category out of the
// box, as their namesakes on other systems do.
TEST(Schema, DefaultRulesClassifyLinuxExecutables) {
  const std::pair<const char*, const char*> cases[] = {
      {"chromium", "cat_browse"},      {"firefox-esr", "cat_browse"},  {"xterm", "cat_dev"},
      {"gnome-terminal-server", "cat_dev"}, {"konsole", "cat_dev"},    {"kitty", "cat_dev"},
      {"foot", "cat_dev"},             {"code", "cat_dev"},            {"sublime_text", "cat_dev"},
      {"soffice.bin", "cat_docs"},     {"evince", "cat_docs"},         {"okular", "cat_docs"},
      {"thunderbird", "cat_comm"},     {"evolution", "cat_comm"},      {"gimp-2.10", "cat_design"},
      {"vlc", "cat_media"},            {"mpv", "cat_media"},
  };
  TempDir dir;
  auto db = open_ok(dir.file());
  ASSERT_TRUE(db);
  for (const auto& [exe, category] : cases) {
    // Each executable name serves as app_id, process_name and display_name. The insert sets no
    // category, so any category seen afterwards comes from get_detected_apps.
    exec_ok(*db, std::string("INSERT INTO apps (app_id, process_name, display_name) VALUES ('") + exe + "', '" + exe +
                     "', '" + exe + "')");
  }
  auto apps = get_detected_apps(*db);
  ASSERT_TRUE(apps.ok()) << apps.error();
  std::map<std::string, std::string> got;
  // got[exe] yields an empty string for an app that is missing from the result, so a missing app
  // fails as a mismatch instead of crashing the test.
  for (const auto& a : *apps) got[a.process_name] = a.category_id;
  for (const auto& [exe, category] : cases) EXPECT_EQ(got[exe], category) << exe;
}

TEST(Schema, SecondStartChangesNothing) {
  TempDir dir;
  std::map<std::string, std::vector<std::vector<std::string>>> before;
  {
    // The inner scope closes the first database before the second open of the same file.
    auto db = open_ok(dir.file());
    ASSERT_TRUE(db);
    before = snapshot(*db);
  }
  auto db = open_ok(dir.file());
  ASSERT_TRUE(db);
  EXPECT_EQ(snapshot(*db), before);
}

TEST(Schema, OlderFileGainsMigratedColumnsAndLosesLocalDateIndex) {
  TempDir dir;
  {
    // A raw connection that does not run create_database, so the file keeps exactly the older
    // layout written below.
    auto old = Database::open_connection(dir.file());
    ASSERT_TRUE(old.ok()) << old.error();
    // The older layout: apps lacks the bundle, exe and desktop columns, check_ins lacks the tier
    // and point columns, focus_sessions lacks goal_id, activity_events lacks page_title, and
    // idx_events_date_local still exists.
    exec_ok(**old,
            "CREATE TABLE apps (app_id TEXT PRIMARY KEY, process_name TEXT NOT NULL, display_name TEXT NOT NULL, "
            "icon_path TEXT);"
            "INSERT INTO apps VALUES ('a1', 'code', 'Code', NULL);"
            "CREATE TABLE check_ins (date TEXT PRIMARY KEY, active_sec INTEGER NOT NULL DEFAULT 0, "
            "focus_sec INTEGER NOT NULL DEFAULT 0, efficiency REAL NOT NULL DEFAULT 0.0, "
            "is_valid INTEGER NOT NULL DEFAULT 0, is_makeup INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);"
            "INSERT INTO check_ins (date, created_at) VALUES ('2024-01-02', '2024-01-02T10:00:00+00:00');"
            "CREATE TABLE focus_sessions (id TEXT PRIMARY KEY, started_at TEXT NOT NULL, target_sec INTEGER NOT NULL, "
            "status TEXT NOT NULL DEFAULT 'active', ended_at TEXT);"
            "CREATE TABLE activity_events (id TEXT PRIMARY KEY, ts_start TEXT NOT NULL, ts_end TEXT NOT NULL, "
            "app_id TEXT NOT NULL REFERENCES apps(app_id), window_title_hash TEXT, url_domain TEXT, "
            "input_active INTEGER NOT NULL DEFAULT 1, idle INTEGER NOT NULL DEFAULT 0);"
            "CREATE INDEX idx_events_date_local ON activity_events(ts_end);"
            "INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
            "('e1', '2024-01-02T10:00:00+00:00', '2024-01-02T10:05:00+00:00', 'a1'), "
            "('e2', '2024-01-02T11:00:00+00:00', '2024-01-02T11:05:00+00:00', 'a1');");
  }
  auto db = open_ok(dir.file());
  ASSERT_TRUE(db);
  // Added columns come after the old ones, and the existing row reads NULL in them.
  EXPECT_EQ(columns(*db, "apps"), (std::vector<std::string>{"app_id", "process_name", "display_name", "icon_path",
                                                             "bundle_id", "bundle_path", "exe_path", "desktop_id"}));
  EXPECT_EQ(rows(*db, "SELECT app_id, bundle_id, desktop_id FROM apps"),
            (std::vector<std::vector<std::string>>{{"a1", "NULL", "NULL"}}));
  // The existing check-in picks up the added columns' defaults: tier basic, base 0, multiplier
  // 1.0, total 0.
  EXPECT_EQ(rows(*db, "SELECT tier, base_points, bonus_multiplier, total_points FROM check_ins"),
            (std::vector<std::vector<std::string>>{{"basic", "0", "1.0", "0"}}));
  EXPECT_EQ(columns(*db, "focus_sessions").back(), "goal_id");
  EXPECT_EQ(columns(*db, "activity_events").back(), "page_title");
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name='idx_events_date_local'"), 0);
  // Once the old index is dropped, the file ends with the same 12 idx_ indexes as a fresh one.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"), 12);
  // The kept event count starts from the rows the older file holds.
  EXPECT_EQ(count(*db, "SELECT events FROM event_totals"), 2);
}

TEST(Schema, DefaultRulesReturnWhenDeletedAndKeepUserEdits) {
  TempDir dir;
  {
    auto db = open_ok(dir.file());
    ASSERT_TRUE(db);
    // Three cases: rule_slack is deleted, rule_vscode is edited, and rule_github is replaced by a
    // user row with the same id.
    exec_ok(*db,
            "DELETE FROM rules WHERE rule_id = 'rule_slack';"
            "UPDATE rules SET productivity_score = 0.1, pattern = 'vsc', enabled = 0 WHERE rule_id = 'rule_vscode';"
            "DELETE FROM rules WHERE rule_id = 'rule_github';"
            "INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score) "
            "VALUES ('rule_github', 'domain', 'example.org', 'cat_other', 0.2);");
  }
  auto db = open_ok(dir.file());
  ASSERT_TRUE(db);
  // rule_slack returns with its default values, while the edited rule_vscode and the user's
  // rule_github stay as the user left them. Missing rules are therefore detected by rule_id alone,
  // and the total is back to 178.
  EXPECT_EQ(rows(*db, "SELECT rule_id, match_type, pattern, category_id, productivity_score, enabled FROM rules "
                      "WHERE rule_id IN ('rule_slack', 'rule_vscode', 'rule_github') ORDER BY rule_id"),
            (std::vector<std::vector<std::string>>{
                {"rule_github", "domain", "example.org", "cat_other", "0.2", "1"},
                {"rule_slack", "process", "Slack", "cat_comm", "0.5", "1"},
                {"rule_vscode", "process", "vsc", "cat_dev", "0.1", "0"},
            }));
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM rules"), 178);
}

TEST(Schema, CategorySeedingAfterUserDeletions) {
  struct Case {
    const char* name;
    const char* change;
    std::int64_t categories;
    std::int64_t rules;
  };
  // 25 is cat_media's 22 long-standing rules (8 domain, 14 process) plus its Linux ones. With only
  // the user category left, the table counts as not empty, so no default category is written and
  // no default rule has a category to reference.
  const Case cases[] = {
      // Everything gone: the defaults and every default rule come back.
      {"all deleted", "DELETE FROM rules; DELETE FROM categories;", 7, 178},
      // One category gone (its rules first, the key forbids otherwise): the
      // next start must not fail on the foreign key and leaves its rules out.
      {"one deleted", "DELETE FROM rules WHERE category_id = 'cat_media'; DELETE FROM categories "
                      "WHERE category_id = 'cat_media';",
       6, 178 - 25},
      // A user category alone does not count as "none".
      {"replaced by a user category",
       "DELETE FROM rules; DELETE FROM categories; INSERT INTO categories (category_id, name, color) "
       "VALUES ('mine', 'Mine', '#000000');",
       1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      auto db = open_ok(dir.file());
      ASSERT_TRUE(db);
      exec_ok(*db, c.change);
    }
    auto db = open_ok(dir.file());
    ASSERT_TRUE(db);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM categories"), c.categories);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM rules"), c.rules);
  }
}

TEST(Schema, ForeignKeysHoldOnTheOpenedDatabase) {
  TempDir dir;
  auto db = open_ok(dir.file());
  ASSERT_TRUE(db);
  // A user category with one rule pointing at it, so deleting that category must be refused.
  exec_ok(*db, "INSERT INTO categories (category_id, name, color) VALUES ('mine', 'Mine', '#000');"
               "INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score) "
               "VALUES ('r1', 'process', 'x', 'mine', 0.5);");
  // Each statement breaks a foreign key: two delete categories that rules still reference, and two
  // insert rows that point at a missing app or a missing category. SQLite enforces foreign keys
  // only when they are switched on for the connection.
  for (const char* sql : {
           "DELETE FROM categories WHERE category_id = 'mine'",
           "DELETE FROM categories WHERE category_id = 'cat_dev'",
           "INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES ('e', 'a', 'b', 'no-app')",
           "INSERT INTO user_app_categories VALUES ('a', 'no-category', NULL, 'x', 'x')",
       }) {
    SCOPED_TRACE(sql);
    auto st = exec(*db, sql);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "FOREIGN KEY constraint failed");
  }
  // 8 is the seven defaults plus "mine", so neither delete took effect.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM categories"), 8);
}

TEST(Schema, UnreadableFileFailsWithTheDatabaseError) {
  TempDir dir;
  {
    std::FILE* f = std::fopen(dir.file().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 4096 bytes of text cannot begin with a valid SQLite header, so SQLite's own "not a database"
    // message is expected back.
    std::string junk(4096, 'x');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  auto db = create_database(dir.file());
  ASSERT_FALSE(db.ok());
  EXPECT_NE(db.error().find("not a database"), std::string::npos) << db.error();

  // SQLite does not create missing parent directories, so the open fails.
  auto missing_dir = create_database(dir.file().parent_path() / "no-such-dir" / "dayweaver.db");
  EXPECT_FALSE(missing_dir.ok());
}

}  // namespace
}  // namespace dw

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/data_test_fixture.h"
#include "database/maintenance.h"
#include "database/report_test_util.h"
#include "database/sync_feeds.h"
#include "platform/instance_lock.h"

namespace dw {
namespace {

class Maintenance : public testing::DataCommandsTest {
 protected:
  // One row in every table that some scope clears, and in the ones none does.
  void fill() {
    exec(R"sql(
      INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a', 'a');
      INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES
        ('e1', '2024-05-01T08:00:00+00:00', '2024-05-01T08:01:00+00:00', 'a', 0),
        ('e2', '2024-05-01T09:00:00+00:00', '2024-05-01T09:01:00+00:00', 'a', 0),
        ('e3', '2024-05-03T09:00:00+00:00', '2024-05-03T09:01:00+00:00', 'a', 1);
      INSERT INTO daily_agg (date, updated_at) VALUES ('d', 'u');
      INSERT INTO heatmap_hourly (date, hour) VALUES ('d', 1);
      INSERT INTO user_achievements VALUES ('x', 'u', 1, 0);
      INSERT INTO check_ins (date, created_at) VALUES ('d', 'c');
      INSERT INTO streaks (streak_id, start_date) VALUES ('s', 'd');
      INSERT INTO shield_usage VALUES ('d', 'u');
      INSERT INTO user_level (id, updated_at) VALUES ('main', 'u');
      INSERT INTO point_logs VALUES ('p', 'share', 1, NULL, 'c');
      INSERT INTO daily_quests (date, quest_type, target_value, reward_points) VALUES ('d', 'q', 1, 1);
      INSERT INTO goal_progress (id, goal_id, date, target_value) VALUES ('g_d', 'g', 'd', 1);
      INSERT INTO user_app_categories VALUES ('a', 'cat_dev', NULL, 'c', 'u');
      INSERT INTO goals VALUES ('g', 'daily_focus', 'n', 1, 'seconds', NULL, 0, 1, 'c', 'u');
      INSERT INTO settings VALUES ('main', '{}'), ('user_profile', '{}');
      INSERT INTO focus_sessions (id, started_at, target_sec) VALUES ('f', 's', 1);
      INSERT INTO focus_interruptions VALUES ('i', 'f', 'a', NULL, 't');
      INSERT INTO milestone_events VALUES ('m', 't', 't', 0, 'c');
      INSERT INTO achievements (achievement_id, name, description, icon, category, condition_type, condition_metric,
        condition_value, points) VALUES ('x', 'n', 'd', 'i', 'beginner', 'cumulative', 'm', 1, 1);
    )sql");
  }
  // The tables whose row counts tell the scopes apart, in a fixed order.
  std::string counts() {
    std::string out;
    for (const char* t : {"activity_events", "daily_agg", "heatmap_hourly", "user_achievements", "check_ins",
                          "streaks", "protection_shields", "shield_usage", "user_level", "point_logs", "daily_quests",
                          "goal_progress", "apps", "user_app_categories", "goals", "settings", "categories", "rules",
                          "achievements", "focus_sessions", "focus_interruptions", "milestone_events"}) {
      const std::string n = rows(std::string("SELECT COUNT(*) > 0 FROM ") + t);
      out += n == "1" ? '1' : '0';
    }
    return out;
  }
};

TEST_F(Maintenance, ClearDataScopes) {
  struct Case {
    const char* scope;
    const char* left;  // which tables of counts() still hold rows
  };
  const Case cases[] = {
      {"activity", "0001111111111111111111"},
      {"gamification", "1110000000001111111111"},
      {"all", "0000000000000000111111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope);
    exec("DELETE FROM activity_events; DELETE FROM user_app_categories; DELETE FROM apps; DELETE FROM daily_agg;"
         "DELETE FROM heatmap_hourly; DELETE FROM user_achievements; DELETE FROM check_ins; DELETE FROM streaks;"
         "DELETE FROM shield_usage; DELETE FROM user_level; DELETE FROM point_logs; DELETE FROM daily_quests;"
         "DELETE FROM goal_progress; DELETE FROM goals; DELETE FROM settings; DELETE FROM focus_interruptions;"
         "DELETE FROM focus_sessions; DELETE FROM milestone_events; DELETE FROM achievements;"
         "INSERT OR IGNORE INTO protection_shields (id, updated_at) VALUES ('main', 'u')");
    fill();
    EXPECT_EQ(ok("clear_data", std::string(R"({"scope":")") + c.scope + "\"}"), "null");
    EXPECT_EQ(counts(), c.left);
  }
}

TEST_F(Maintenance, ClearDataRefusesOtherScopesAndRollsBackAFailedDelete) {
  fill();
  const std::string before = counts();
  ASSERT_EQ(before, "1111111111111111111111");
  for (const char* scope : {"Activity", "ALL", " all", ""}) {
    EXPECT_EQ(error("clear_data", std::string(R"({"scope":")") + scope + "\"}"),
              std::string("无效的清理范围: ") + scope + "，允许的值: activity, gamification, all");
  }
  EXPECT_EQ(error("clear_data", Json{{"scope", std::string(200, 'a')}}.dump()),
            "无效的清理范围: " + std::string(100, 'a') + "…，允许的值: activity, gamification, all");
  EXPECT_EQ(error("clear_data", R"({"scope":1})"),
            "invalid args `scope` for command `clear_data`: invalid type: integer `1`, expected a string");
  exec("DROP TABLE daily_quests");
  EXPECT_EQ(error("clear_data", R"({"scope":"gamification"})"), "清理数据失败: no such table: daily_quests");
  // Every table deleted before the failing one keeps its rows.
  EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM user_achievements) + (SELECT COUNT(*) FROM check_ins) + "
                 "(SELECT COUNT(*) FROM streaks) + (SELECT COUNT(*) FROM protection_shields) + "
                 "(SELECT COUNT(*) FROM shield_usage) + (SELECT COUNT(*) FROM user_level) + "
                 "(SELECT COUNT(*) FROM point_logs)"),
            "7");
}

TEST_F(Maintenance, DatabaseInfoAndTrackedDaysInTheLocalZone) {
  fill();
  {
    testing::ZoneGuard zone("UTC");
    auto r = call("get_database_info");
    ASSERT_TRUE(r.ok());
    EXPECT_GT((*r)["sizeBytes"].get<std::uint64_t>(), 0u);
    Json copy = *r;
    copy.erase("sizeBytes");
    EXPECT_EQ(to_compact(copy), R"({"eventCount":3,"trackedDays":1,"appCount":1})");
  }
  {
    // 08:00 and 09:00 UTC fall on two local dates eight and a half hours west.
    testing::ZoneGuard zone("America/St_Johns");
    exec("UPDATE activity_events SET ts_start = '2024-05-01T02:00:00+00:00' WHERE id = 'e1'");
    auto r = call("get_database_info");
    EXPECT_EQ((*r)["trackedDays"], 2);
  }
  EXPECT_EQ(ok("clear_data", R"({"scope":"activity"})"), "null");
  auto r = call("get_database_info");
  EXPECT_EQ((*r)["eventCount"], 0);
  EXPECT_EQ((*r)["trackedDays"], 0);
  EXPECT_EQ((*r)["appCount"], 1);
}

TEST_F(Maintenance, BackupWritesACopyThatOpensOnItsOwn) {
  fill();
  struct Case {
    std::string name;
    bool pre_existing_empty;
  };
  const Case cases[] = {{"copy.db", false}, {"it's \"quoted\"; DROP TABLE apps;--.db", false}, {"empty.db", true}};
  for (const auto& c : cases) {
    const auto dest = dir_ / c.name;
    if (c.pre_existing_empty) std::ofstream(dest).flush();
    EXPECT_EQ(ok("backup_database", Json{{"destPath", dest.string()}}.dump()), "null") << c.name;
    auto copy = Database::open_connection(dest);
    ASSERT_TRUE(copy.ok()) << copy.error();
    auto g = (*copy)->lock();
    auto s = g->prepare("SELECT (SELECT COUNT(*) FROM activity_events) || '/' || (SELECT COUNT(*) FROM apps)");
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(*s->step());
    EXPECT_EQ(s->col_text(0), "3/1") << c.name;
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM apps"), "1");

  // A file the user chose to replace is replaced whole: an earlier backup,
  // and a file of other content.
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('b', 'b', 'b')");
  const auto taken = dir_ / "taken.txt";
  std::ofstream(taken) << "keep me";
  for (const auto& dest : {dir_ / "copy.db", taken}) {
    EXPECT_EQ(ok("backup_database", Json{{"destPath", dest.string()}}.dump()), "null") << dest;
    auto copy = Database::open_connection(dest);
    ASSERT_TRUE(copy.ok()) << copy.error();
    auto g = (*copy)->lock();
    auto s = g->prepare("SELECT COUNT(*) FROM apps");
    ASSERT_TRUE(s.ok()) << dest;
    ASSERT_TRUE(*s->step());
    EXPECT_EQ(s->col_text(0), "2") << dest;
  }
  EXPECT_EQ(error("backup_database", Json{{"destPath", (dir_ / "no/such/dir.db").string()}}.dump()).rfind(
                "备份数据库失败: ", 0),
            0u);
  // A copy that cannot be finished leaves the target as it was and no
  // temporary file behind.
  const auto folder = dir_ / "folder";
  std::filesystem::create_directories(folder / "inside");
  EXPECT_EQ(error("backup_database", Json{{"destPath", folder.string()}}.dump()).rfind("备份数据库失败: ", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const auto& n : names) listed += n + ";";
  EXPECT_EQ(listed.find(".XXX"), std::string::npos);
  for (const auto& n : names) EXPECT_NE(n.front(), '.') << n;
}

TEST_F(Maintenance, BackupRefusesTheOpenDatabaseAndItsSideFilesByAnyPath) {
  namespace fs = std::filesystem;
  fill();
  const fs::path live = dir_ / "dayweaver.db";
  ASSERT_TRUE(fs::exists(live.string() + "-wal"));
  // The running copy's lock file: a copy renamed over it would let a second
  // copy of the program start on the same data.
  const fs::path lock_file = dir_ / "dayweaver.lock";
  platform::InstanceLock held = platform::take_instance_lock(lock_file);
  ASSERT_EQ(held.state, platform::InstanceLock::Held) << held.error;
  struct stat lock_before {};
  ASSERT_EQ(::stat(lock_file.c_str(), &lock_before), 0);
  fs::create_symlink(lock_file, dir_ / "lock-link");
  fs::create_hard_link(lock_file, dir_ / "hard.lock");
  fs::create_symlink(live, dir_ / "link.db");
  fs::create_directory_symlink(dir_, dir_ / "folder-link");
  fs::create_hard_link(live, dir_ / "hard.db");
  // A link to the journal, which write-ahead logging never creates.
  fs::create_symlink(live.string() + "-journal", dir_ / "journal-link");
  const auto home = fs::current_path();
  fs::current_path(dir_);
  const std::vector<std::string> refused = {
      live.string(),
      live.string() + "-wal",
      live.string() + "-shm",
      live.string() + "-journal",
      (dir_ / "link.db").string(),
      (dir_ / "folder-link" / "dayweaver.db-wal").string(),
      (dir_ / "hard.db").string(),
      (dir_ / "journal-link").string(),
      "dayweaver.db",
      "./folder-link/./dayweaver.db-shm",
      "../" + dir_.filename().string() + "/folder-link/dayweaver.db",
      lock_file.string(),
      "./dayweaver.lock",
      (dir_ / "folder-link" / "dayweaver.lock").string(),
      (dir_ / "lock-link").string(),
      (dir_ / "hard.lock").string(),
  };
  std::vector<std::string> before;
  for (const auto& e : fs::directory_iterator(dir_)) before.push_back(e.path().filename().string());
  std::sort(before.begin(), before.end());
  for (const auto& dest : refused)
    EXPECT_EQ(error("backup_database", Json{{"destPath", dest}}.dump()), "备份数据库失败: 不能覆盖正在使用的数据库文件")
        << dest;
  fs::current_path(home);
  // Nothing was written: no copy, no temporary file, the links as they were.
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(dir_)) after.push_back(e.path().filename().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(fs::is_symlink(dir_ / "journal-link"));
  EXPECT_FALSE(fs::exists(live.string() + "-journal"));
  // The lock file is the one still locked, empty as it was.
  struct stat lock_after {};
  ASSERT_EQ(::stat(lock_file.c_str(), &lock_after), 0);
  EXPECT_EQ(lock_after.st_ino, lock_before.st_ino);
  EXPECT_EQ(lock_after.st_size, 0);
  EXPECT_EQ(platform::take_instance_lock(lock_file).state, platform::InstanceLock::HeldElsewhere);
  platform::release_instance_lock(held);
  // The database goes on, and opens whole after a restart.
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('e4', '2024-05-04T09:00:00+00:00', '2024-05-04T09:01:00+00:00', 'a')");
  state_.db.reset();
  db_.reset();
  auto reopened = create_database(live);
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  db_ = *reopened;
  state_.db = db_;
  EXPECT_EQ(rows("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM activity_events"), "4");
}

// A backup cut short by a kill leaves its hidden partial copy beside the
// target: the next backup into that folder removes it, but not the partial
// copy of a backup still being written, nor files that only look alike.
// The data folder reached through a second mount has another path but is the
// same folder: a copy under the name of the database, a side file or the
// lock there is refused, whether or not that file exists (the journal does
// not while write-ahead logging is on, and a copy of the database under its
// name would leave every new connection finding the database locked).
TEST_F(Maintenance, BackupRefusesTheLiveNamesInTheDataFolderThroughASecondMount) {
  namespace fs = std::filesystem;
  fill();
  const fs::path other = fs::path(::testing::TempDir()) / ("dw-second-mount-" + std::to_string(::getpid()));
  fs::create_directories(other);
  const std::vector<std::string> names = {"dayweaver.db-journal", "dayweaver.db", "dayweaver.db-wal",
                                          "dayweaver.db-shm", "dayweaver.lock"};
  ASSERT_FALSE(fs::exists(dir_ / "dayweaver.db-journal"));
  // The mount is made in a namespace of the child's own, so nothing outside
  // this test ever sees it; the child answers how many names were refused,
  // or 100 when it could not mount (no rights to).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(dir_.c_str(), other.c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(100);
    int refused = 0;
    for (const auto& name : names) {
      Status st = backup_database(*db_, (other / name).string());
      if (!st.ok() && st.error() == kBackupOverLiveDatabase) ++refused;
    }
    // Another name in the same folder is no live file.
    ::_exit(is_live_database_file(db_->path(), other / "copy.db") ? 101 : refused);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) {
    fs::remove(other);
    GTEST_SKIP() << "no rights to mount here (the test runs as root in CI)";
  }
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(names.size()));
  EXPECT_FALSE(fs::exists(dir_ / "dayweaver.db-journal"));
  fs::remove(other);
  EXPECT_EQ(rows("PRAGMA integrity_check"), "ok");
}

TEST_F(Maintenance, BackupRemovesThePartialCopyOfAnEarlierOneCutShort) {
  namespace fs = std::filesystem;
  fill();
  auto write = [](const fs::path& p) { std::ofstream(p) << std::string(4096, 'x'); };
  // What a backup into `folder` leaves there, by name, sorted.
  auto after_backup = [&](const fs::path& folder) {
    EXPECT_EQ(ok("backup_database", Json{{"destPath", (folder / "copy.db").string()}}.dump()), "null") << folder;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Each kind of leftover in a folder of its own: with no other leftover
  // beside it, whatever order the file system lists the names in, no other
  // removal can take its place.
  const std::string left = ".dayweaver-backup-2024-05-01.db.dayweaver-partial-Ab3xZ9";
  struct Case {
    const char* what;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      // The engine writes the copy through a rollback journal named after it.
      {"a copy cut short goes with its journal", {left, left + "-journal"}},
      {"a journal whose copy went earlier goes", {".old.db.dayweaver-partial-Mm4Nn5-journal"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = dir_ / ("leftovers-" + std::to_string(n++));
    fs::create_directories(folder);
    for (const auto& f : c.files) write(folder / f);
    EXPECT_EQ(after_backup(folder), std::vector<std::string>{"copy.db"}) << c.what;
  }

  // What is not a leftover stays: the copy of a backup still running (its
  // writer holds it locked) with its journal, names that only look alike,
  // and a link; the backup's own partial copy is gone once it is in place.
  const fs::path folder = dir_ / "others";
  fs::create_directories(folder);
  const fs::path running = folder / ".other.db.dayweaver-partial-Qq7Rr8";
  std::vector<std::string> want = {"copy.db", running.filename().string(), running.filename().string() + "-journal",
                                   ".copy.db.X1b2C3", ".copy.db.dayweaver-partial-12345",
                                   "copy.db.dayweaver-partial-Ab3xZ9", ".link.db.dayweaver-partial-Zz0000"};
  for (const auto& name : want)
    if (name != "copy.db" && name.rfind(".link", 0) != 0) write(folder / name);
  fs::create_symlink(dir_ / "dayweaver.db", folder / ".link.db.dayweaver-partial-Zz0000");
  const int writing = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(::flock(writing, LOCK_EX | LOCK_NB), 0);
  const auto names = after_backup(folder);
  ::close(writing);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  EXPECT_TRUE(fs::exists(dir_ / "dayweaver.db"));
}

// The copy and the events feed's parts read on read connections: a writer
// holding its lock throughout delays neither.
TEST_F(Maintenance, BackupAndEventPartsGoOnWhileTheWriterIsHeld) {
  fill();
  const auto dest = dir_ / "copy.db";
  {
    auto held = db_->lock();
    auto backup = std::async(std::launch::async, [&] { return backup_database(*db_, dest.string()); });
    auto part = std::async(std::launch::async, [&] { return get_events_part(*db_, std::nullopt, "e1", 5); });
    ASSERT_EQ(backup.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(part.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(backup.get().ok());
    auto events = part.get();
    ASSERT_TRUE(events.ok()) << events.error();
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].id, "e2");
  }
  auto copy = Database::open_connection(dest);
  ASSERT_TRUE(copy.ok()) << copy.error();
  auto g = (*copy)->lock();
  auto s = g->prepare("SELECT COUNT(*) FROM activity_events");
  ASSERT_TRUE(s.ok() && *s->step());
  EXPECT_EQ(s->col_int(0), 3);
}

// Clearing empties the events whole, with the kept figures set as the
// triggers would have left them, the triggers back for later writes, the
// connection's settings restored and the log cut.
TEST_F(Maintenance, ClearingTheActivityLeavesKeptFiguresTriggersAndLogInOrder) {
  fill();
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('b', 'b', 'b')");
  ASSERT_EQ(ok("clear_data", R"({"scope":"activity"})"), "null");
  EXPECT_EQ(rows("SELECT events FROM event_totals"), "0");
  EXPECT_EQ(rows("SELECT app_id, total_sec, last_end FROM app_totals ORDER BY app_id"), "a|0|NULL;b|0|NULL");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM report_buckets"), "0");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                 "('report_buckets_event_delete', 'event_totals_delete', 'app_totals_event_delete')"),
            "3");
  EXPECT_EQ(rows("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(rows("PRAGMA temp_store"), "2");
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(dir_ / "dayweaver.db-wal", ec), 0u);
  // Later writes are counted by the triggers again.
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('n1', '2024-06-01T08:00:00+00:00', '2024-06-01T08:02:00+00:00', 'a')");
  EXPECT_EQ(rows("SELECT events FROM event_totals"), "1");
  EXPECT_EQ(rows("SELECT total_sec, last_end FROM app_totals WHERE app_id = 'a'"), "120|2024-06-01T08:02:00+00:00");
  EXPECT_EQ(error("clear_data", R"({"scope":"none"})").rfind("无效的清理范围: ", 0), 0u);
  ASSERT_EQ(ok("clear_data", R"({"scope":"all"})"), "null");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM app_totals"), "0");
  EXPECT_EQ(rows("SELECT events FROM event_totals"), "0");
}

// The compaction rewrites the whole file while the writer waits: a clear of
// the game data runs it when it freed a real share of the file, and leaves a
// few freed pages to later writes; a clear of the events always runs it.
TEST_F(Maintenance, ClearingCompactsWhereItFreesARealShareOfTheFile) {
  fill();
  // History that no scope clears, about 2,000 pages.
  exec("CREATE TABLE kept_history (x BLOB);"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
       "INSERT INTO kept_history SELECT randomblob(3000) FROM n");
  const auto points = [&](int count) {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") INSERT INTO point_logs SELECT 'p' || i || hex(randomblob(500)), 'share', 1, NULL, 'c' FROM n");
  };
  const auto pages = [&] { return std::stoll(rows("PRAGMA page_count")); };
  const auto free_pages = [&] { return std::stoll(rows("PRAGMA freelist_count")); };

  points(100);  // about 1% of the file
  ASSERT_EQ(ok("clear_data", R"({"scope":"gamification"})"), "null");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM point_logs"), "0");
  EXPECT_GT(free_pages(), 0) << "a few freed pages: no whole-file rewrite";

  points(3000);  // about a third of the file
  const auto before = pages();
  ASSERT_EQ(ok("clear_data", R"({"scope":"gamification"})"), "null");
  EXPECT_EQ(free_pages(), 0) << "a real share freed: compacted";
  EXPECT_LT(pages() * 10, before * 8);

  points(100);
  ASSERT_EQ(ok("clear_data", R"({"scope":"gamification"})"), "null");
  ASSERT_GT(free_pages(), 0);
  // Three events are no share of the file, but their clear compacts: their
  // freed pages are not overwritten as they are freed.
  ASSERT_EQ(ok("clear_data", R"({"scope":"activity"})"), "null");
  EXPECT_EQ(free_pages(), 0);
}

TEST_F(Maintenance, ClearDataSucceedsOnceTheDeletionsAreCommitted) {
  fill();
  // A statement still reading on the connection makes the compaction fail;
  // the deletions before it are committed all the same.
  std::optional<Stmt> reading;
  {
    auto guard = db_->lock();
    auto s = guard->prepare("SELECT app_id FROM apps");
    ASSERT_TRUE(s.ok());
    reading.emplace(std::move(*s));
    ASSERT_TRUE(*reading->step());
    ASSERT_FALSE(guard->exec("VACUUM").ok());
  }
  EXPECT_EQ(ok("clear_data", R"({"scope":"activity"})"), "null");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM activity_events"), "0");
}

TEST_F(Maintenance, LocalDataCounts) {
  fill();
  EXPECT_EQ(ok("get_local_data_counts"),
            R"({"apps":1,"categories":7,"events":3,"checkIns":1,"goals":1,"achievements":1,"dailyAggs":1,)"
            R"("heatmapHourly":1,"rules":)" + rows("SELECT COUNT(*) FROM rules") +
                R"(,"streaks":1,"pointLogs":1,"userLevels":1,"shields":1,"goalProgress":1,"userAppCategories":1,)"
                R"("shieldUsage":1})");
  exec("DROP TABLE user_level");
  EXPECT_NE(ok("get_local_data_counts").find(R"("userLevels":0,"shields":1)"), std::string::npos);
  exec("DROP TABLE goal_progress");
  EXPECT_EQ(error("get_local_data_counts"), "获取数据行数失败: no such table: goal_progress");
}

}  // namespace
}  // namespace dw

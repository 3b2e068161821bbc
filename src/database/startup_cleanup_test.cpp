/*
 * Checks the two start-up repairs on an in-memory database. The first test seeds focus sessions
 * around the strict 30-minute cutoff after each planned end and reads every row back. The other
 * two seed application rows whose text is not well-formed UTF-8, check that the apps feed leaves
 * such a row out until it is mended, and check that every row is mended when they span several
 * batches.
 */
#include "database/startup_cleanup.h"

#include <gtest/gtest.h>

#include "core/time.h"
#include "database/schema.h"
#include "database/sync_feeds.h"

namespace dw {
namespace {
using namespace std::chrono;

TEST(StartupCleanup, CancelsOnlySessionsEndedMoreThanHalfAnHourAgo) {
  auto db = create_database(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  // Worked cases against this instant, with planned end = start + target: 05:00 + 1500 s is 05:25,
  // 2 h 35 min before, so cancelled; 07:05 + 25 min is exactly 07:30, not more than 30 minutes
  // before, so kept; 07:04:59 + 25 min is 07:29:59, so cancelled; 13:00+08:00 is 05:00 UTC, so
  // cancelled. That makes the expected count of 3.
  const SysTime now = SysTime(seconds(1714550400));  // 2024-05-01T08:00:00Z

  struct Case {
    const char* id;
    const char* started_at;
    std::int64_t target_sec;
    const char* status;
    bool cancelled;
  };
  const Case cases[] = {
      {"3h-ago", "2024-05-01T05:00:00+00:00", 1500, "active", true},      // ended 2 h 35 min ago
      {"40min-ago", "2024-05-01T07:20:00+00:00", 1500, "active", false},  // ended 15 min ago
      {"exactly-30", "2024-05-01T07:05:00+00:00", 1500, "active", false},  // strict comparison
      {"31-min", "2024-05-01T07:04:59+00:00", 1500, "active", true},
      {"zulu-offset", "2024-05-01T13:00:00+08:00", 60, "active", true},
      {"completed", "2024-04-01T00:00:00+00:00", 60, "completed", false},
      {"unreadable", "not a time", 60, "active", false},
  };
  {
    // The guard lives only in this block, so it is released before the clean-up is handed the
    // database.
    auto g = (*db)->lock();
    for (const auto& c : cases) {
      auto st = g->prepare("INSERT INTO focus_sessions (id, started_at, target_sec, status) VALUES (?1, ?2, ?3, ?4)");
      ASSERT_TRUE(st.ok());
      st->bind_all(c.id, c.started_at, c.target_sec, c.status);
      ASSERT_TRUE(st->run().ok());
    }
  }
  auto n = cancel_stale_focus_sessions(**db, now);
  ASSERT_TRUE(n.ok()) << n.error();
  // The completed session is not active, and the session whose start cannot be read is left
  // untouched rather than failing the whole clean-up.
  EXPECT_EQ(*n, 3);

  auto g = (*db)->lock();
  for (const auto& c : cases) {
    auto st = g->prepare("SELECT status, ended_at FROM focus_sessions WHERE id = ?1");
    st->bind_all(c.id);
    ASSERT_TRUE(*st->step());
    if (c.cancelled) {
      EXPECT_EQ(st->col_text(0), "cancelled") << c.id;
      // The end reads back as the instant it was written at.
      auto ended = parse_rfc3339(st->col_text(1));
      ASSERT_TRUE(ended.ok()) << st->col_text(1);
      // Comparing parsed instants, not text, lets the stored form use any offset so long as it
      // names the same moment.
      EXPECT_EQ(*ended, now);
    } else {
      EXPECT_EQ(st->col_text(0), c.status) << c.id;
      // Rows left alone keep their status and still have no end written.
      EXPECT_TRUE(st->is_null(1)) << c.id;
    }
  }
}

// An application row stored by an earlier version with a Latin-1 file name
// is listed (and so uploaded) again once mended; readable rows stay as they are.
TEST(StartupCleanup, MendsApplicationTextsThatAreNotUtf8) {
  auto db = create_database(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  {
    auto g = (*db)->lock();
    // The unreadable row's other columns are readable and must stay.
    ASSERT_TRUE(g->exec("INSERT INTO apps (app_id, process_name, display_name, exe_path, icon_path, bundle_id, "
                        "bundle_path, desktop_id) VALUES "
                        "('caf\xEF\xBF\xBD', CAST(X'636166E9' AS TEXT), CAST(X'636166E9' AS TEXT), "
                        "CAST(X'2F6F70742F636166E9' AS TEXT), '/icons/cafe.png', 'org.cafe', '/opt/cafe', "
                        "'cafe.desktop'), ('code', 'code', 'Code', '/usr/bin/code', NULL, NULL, NULL, NULL)")
                    .ok());
  }
  // The feed leaves out the row whose names cannot be read, so only 'code' is listed before
  // mending.
  auto before = get_all_apps(**db);
  ASSERT_TRUE(before.ok());
  EXPECT_EQ(before->size(), 1u);
  auto mended = mend_app_texts(**db);
  ASSERT_TRUE(mended.ok()) << mended.error();
  // Only the one unreadable row counts; the 'code' row is already readable and is not rewritten.
  EXPECT_EQ(*mended, 1);
  auto after = get_all_apps(**db);
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(after->size(), 2u);
  for (const AppInfo& a : *after) {
    if (a.app_id == "code") {
      EXPECT_EQ(a.exe_path, "/usr/bin/code");
    } else {
      EXPECT_EQ(a.process_name, "caf\xEF\xBF\xBD");
      EXPECT_EQ(a.display_name, "caf\xEF\xBF\xBD");
      EXPECT_EQ(a.exe_path, "/opt/caf\xEF\xBF\xBD");
      EXPECT_EQ(a.icon_path, "/icons/cafe.png");
      EXPECT_EQ(a.bundle_id, "org.cafe");
      EXPECT_EQ(a.bundle_path, "/opt/cafe");
      EXPECT_EQ(a.desktop_id, "cafe.desktop");
    }
  }
  // A second run finds nothing to mend and reports 0.
  auto again = mend_app_texts(**db);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, 0);
}

// However many rows an earlier version left, every one is mended, whatever
// batch it falls in.
TEST(StartupCleanup, MendsEveryRowAcrossBatches) {
  auto db = create_database(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  // More rows than one batch of a few hundred holds. The literal in the recursive query below must
  // match this count.
  constexpr int kRows = 1201;
  {
    auto g = (*db)->lock();
    // The recursive query yields i from 1 to 1201. Every row shares the unreadable process name,
    // but each has its own app_id and desktop_id.
    ASSERT_TRUE(g->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1201) "
                        "INSERT INTO apps (app_id, process_name, display_name, desktop_id) "
                        "SELECT 'app' || i, CAST(X'636166E9' AS TEXT), 'App ' || i, 'app' || i || '.desktop' FROM n")
                    .ok());
  }
  auto mended = mend_app_texts(**db);
  ASSERT_TRUE(mended.ok()) << mended.error();
  EXPECT_EQ(*mended, kRows);
  auto after = get_all_apps(**db);
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(after->size(), static_cast<std::size_t>(kRows));
  for (const AppInfo& a : *after) {
    EXPECT_EQ(a.process_name, "caf\xEF\xBF\xBD") << a.app_id;
    // Each desktop_id still matching its own app_id shows that no row's other columns were changed
    // or mixed up across batches.
    EXPECT_EQ(a.desktop_id, a.app_id + ".desktop");
  }
}

}  // namespace
}  // namespace dw

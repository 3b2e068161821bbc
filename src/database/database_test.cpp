#include "database/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace dw {
namespace {

TEST(Database, ForeignKeysAreEnforcedAndTransactionsRollBack) {
  auto db = Database::open_connection(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  auto g = (*db)->lock();
  ASSERT_TRUE(g->exec("CREATE TABLE p(id TEXT PRIMARY KEY); CREATE TABLE c(p TEXT REFERENCES p(id));").ok());
  auto ins = g->prepare("INSERT INTO c(p) VALUES (?)");
  ASSERT_TRUE(ins.ok());
  auto st = ins->bind(1, "missing").run();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "FOREIGN KEY constraint failed");

  Status failed = with_transaction(g.conn(), [](Conn& c) -> Status {
    DW_TRY(c.exec("INSERT INTO p VALUES ('a')"));
    return err("stop");
  });
  EXPECT_EQ(failed.error(), "stop");
  auto count = g->prepare("SELECT count(*) FROM p");
  ASSERT_TRUE(count.ok());
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(count->col_int(0), 0);
}

TEST(Database, ReadsRunBesideTheWriterAndSeeOnlyCommittedRows) {
  const auto path = std::filesystem::temp_directory_path() / ("dw-read-pool-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(path);
  {
    auto opened = Database::open_connection(path);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto db = *opened;
    ASSERT_TRUE(db->has_read_pool());
    auto count = [&db] {
      auto g = db->read();
      auto s = g->prepare("SELECT COUNT(*) FROM t");
      return s.ok() && *s->step() ? s->col_int(0) : -1;
    };
    {
      auto w = db->lock();
      ASSERT_TRUE(w->exec("CREATE TABLE t(v); INSERT INTO t VALUES (1)").ok());
      ASSERT_TRUE(w->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (2)").ok());
      // The writer holds its lock and an open transaction: a read answers at
      // once, from the committed rows.
      auto reading = std::async(std::launch::async, count);
      ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
      EXPECT_EQ(reading.get(), 1);
      ASSERT_TRUE(w->exec("COMMIT").ok());
    }
    EXPECT_EQ(count(), 2);
    {
      auto g = db->read();
      EXPECT_FALSE(g->exec("INSERT INTO t VALUES (3)").ok());
    }
    // More readers than connections: the next waits for one to come back.
    std::promise<void> held, release;
    auto holders = std::async(std::launch::async, [&db, &held, f = release.get_future()]() mutable {
      auto a = db->read(), b = db->read(), c = db->read(), d = db->read();
      held.set_value();
      f.wait();
    });
    held.get_future().wait();
    auto waiting = std::async(std::launch::async, count);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    holders.get();
    EXPECT_EQ(waiting.get(), 2);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  // An in-memory file has no other connections: reads take the writer's.
  auto mem = Database::open_connection(":memory:");
  ASSERT_TRUE(mem.ok());
  EXPECT_FALSE((*mem)->has_read_pool());
  auto g = (*mem)->read();
  EXPECT_TRUE(g->exec("CREATE TABLE x(v)").ok());
}

TEST(Database, TheLogIsCheckpointedBesideTheWriterAndStaysBounded) {
  const auto path = std::filesystem::temp_directory_path() / ("dw-checkpoint-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(path);
  const std::string wal = path.string() + "-wal";
  constexpr std::uintmax_t kFrame = 4096 + 24;
  {
    auto opened = Database::open_connection(path);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto db = *opened;
    {
      auto w = db->lock();
      ASSERT_TRUE(w->exec("CREATE TABLE t(v BLOB)").ok());
    }
    auto commit_rows = [&db](int n, int bytes) {
      for (int i = 0; i < n; ++i) {
        auto w = db->lock();
        if (!w->exec("INSERT INTO t VALUES (randomblob(" + std::to_string(bytes) + "))").ok()) return false;
      }
      return true;
    };
    std::int64_t rows = 0;
    // Rounds of writes, each past the checkpoint mark, with the writer
    // settling the checkpoints between them as a restore does between its
    // pages (the tracker's ticks leave the thread seconds): the log is copied
    // back and started over instead of growing. The first round runs under a
    // long read that holds its snapshot; its frames are copied only after
    // the read ends.
    {
      auto r = db->read();
      auto s = r->prepare("SELECT COUNT(*) FROM t");
      ASSERT_TRUE(s.ok() && *s->step());
      ASSERT_TRUE(commit_rows(400, 3000));
      rows += 400;
      db->settle_checkpoints();
    }
    for (int round = 1; round <= 4; ++round) {
      ASSERT_TRUE(commit_rows(400, 3000));
      rows += 400;
      db->settle_checkpoints();
    }
    // Never started over, the log would hold all five rounds (about 6,000
    // frames); it holds at most the first two.
    EXPECT_LT(std::filesystem::file_size(wal), 3000 * kFrame);

    auto r = db->read();
    auto s = r->prepare("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(s.ok() && *s->step());
    EXPECT_EQ(s->col_int(0), rows);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

TEST(Database, CachedStatementsAreLentOnceResetOnReturnAndSurviveSchemaChanges) {
  auto db = Database::open_connection(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  auto g = (*db)->lock();
  ASSERT_TRUE(g->exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (1), (2), (3);").ok());
  const char* sql = "SELECT v FROM t WHERE v >= ?1 ORDER BY v";
  sqlite3_stmt* first = nullptr;
  {
    auto a = g->cached(sql);
    ASSERT_TRUE(a.ok());
    first = a->raw();
    a->bind(1, 2);
    ASSERT_TRUE(*a->step());
    EXPECT_EQ(a->col_int(0), 2);
    // The same text while the first is out: a statement of its own.
    auto b = g->cached(sql);
    ASSERT_TRUE(b.ok());
    EXPECT_NE(b->raw(), first);
    b->bind(1, 3);
    ASSERT_TRUE(*b->step());
    EXPECT_EQ(b->col_int(0), 3);
    EXPECT_EQ(a->col_int(0), 2);
  }
  {
    // Returned half-stepped: lent again from the start, bindings cleared, and
    // its read is over, so a write from the same connection commits.
    auto again = g->cached(sql);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->raw(), first);
    auto none = again->step();  // v >= NULL: the old binding is gone
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
    ASSERT_TRUE(again->reset().ok());
    again->bind(1, 1);
    ASSERT_TRUE(*again->step());
    EXPECT_EQ(again->col_int(0), 1);
    auto half = g->cached("SELECT v FROM t");
    ASSERT_TRUE(half.ok());
    ASSERT_TRUE(*half->step());
  }
  EXPECT_TRUE(g->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (0); COMMIT;").ok());
  ASSERT_TRUE(g->exec("ALTER TABLE t ADD COLUMN w TEXT").ok());
  auto after = g->cached(sql);
  ASSERT_TRUE(after.ok());
  after->bind(1, 0);
  ASSERT_TRUE(*after->step());
  EXPECT_EQ(after->col_int(0), 0);
  EXPECT_FALSE(g->cached("SELECT nope FROM t").ok());
}

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Whatever the umask, the database and its side files are readable by their
// owner only, also when an older run left them open to everyone.
TEST(Database, FilesAreOwnerOnly) {
  auto dir = std::filesystem::temp_directory_path() / ("dw-modes-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const mode_t old_mask = ::umask(022);
  for (bool existed : {false, true}) {
    auto path = dir / (existed ? "old.db" : "new.db");
    if (existed) {
      for (const char* side : {"", "-wal"}) std::ofstream(path.string() + side).flush();
      std::filesystem::permissions(path, std::filesystem::perms(0644));
      std::filesystem::permissions(path.string() + "-wal", std::filesystem::perms(0666));
    }
    auto db = Database::open_connection(path);
    ASSERT_TRUE(db.ok()) << db.error();
    {
      auto g = (*db)->lock();
      ASSERT_TRUE(g->exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)").ok());
    }
    for (const char* side : {"", "-wal", "-shm"}) {
      EXPECT_EQ(mode_of(path.string() + side), 0600u) << path << side;
    }
  }
  ::umask(old_mask);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dw

#include "database/database.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <system_error>

namespace dw {

Stmt& Stmt::operator=(Stmt&& o) noexcept {
  if (this != &o) {
    release();
    db_ = o.db_;
    s_ = o.s_;
    bind_error_ = o.bind_error_;
    in_use_ = o.in_use_;
    o.s_ = nullptr;
    o.in_use_ = nullptr;
  }
  return *this;
}

Stmt::~Stmt() { release(); }

void Stmt::release() {
  if (!s_) return;
  if (in_use_) {
    // Back to the cache, ready for the next borrower; the reset also ends
    // the read of a statement not stepped to its end.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    *in_use_ = false;
  } else {
    sqlite3_finalize(s_);
  }
  s_ = nullptr;
  in_use_ = nullptr;
}

Stmt& Stmt::check_bind(int rc) {
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Stmt& Stmt::bind(int idx, std::nullptr_t) { return check_bind(sqlite3_bind_null(s_, idx)); }
Stmt& Stmt::bind(int idx, std::int64_t v) { return check_bind(sqlite3_bind_int64(s_, idx, v)); }
Stmt& Stmt::bind(int idx, double v) { return check_bind(sqlite3_bind_double(s_, idx, v)); }
Stmt& Stmt::bind(int idx, std::string_view v) {
  return check_bind(sqlite3_bind_text64(s_, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Stmt& Stmt::bind(int idx, const StoredValue& v) {
  if (!v.raw()) return bind(idx, nullptr);
  return check_bind(sqlite3_bind_value(s_, idx, v.raw()));
}

Result<bool> Stmt::step() {
  if (bind_error_ != SQLITE_OK) return err(sqlite3_errstr(bind_error_));
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return err(sqlite3_errmsg(db_));
}

Status Stmt::run() {
  while (true) {
    auto r = step();
    if (!r.ok()) return std::move(r).take_error();
    if (!*r) return {};
  }
}

Status Stmt::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
  bind_error_ = SQLITE_OK;
  return {};
}

std::string Stmt::col_text(int col) const {
  auto p = sqlite3_column_text(s_, col);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s_, col)));
}

std::optional<std::string> Stmt::col_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return col_text(col);
}

Result<Stmt> Conn::prepare(std::string_view sql) const {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, nullptr);
  if (rc != SQLITE_OK) {
    if (s) sqlite3_finalize(s);
    return err(sqlite3_errmsg(db_));
  }
  return Stmt(db_, s);
}

Result<Stmt> Conn::cached(std::string_view sql) const {
  // A bound on the statements kept: texts built from changing input go uncached.
  constexpr std::size_t kMaxCached = 64;
  if (!cache_) return prepare(sql);
  auto it = cache_->entries.find(std::string(sql));
  if (it == cache_->entries.end()) {
    if (cache_->entries.size() >= kMaxCached) return prepare(sql);
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
      if (s) sqlite3_finalize(s);
      return err(sqlite3_errmsg(db_));
    }
    it = cache_->entries.emplace(std::string(sql), StatementCache::Entry{s, false}).first;
  }
  if (it->second.in_use) return prepare(sql);
  it->second.in_use = true;
  return Stmt(db_, it->second.stmt, &it->second.in_use);
}

Status Conn::exec(const std::string& sql) const {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string text = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return err(std::move(text));
  }
  return {};
}

Database::~Database() {
  stop_checkpoints();
  for (auto& r : readers_) {
    for (auto& [sql, e] : r->cache.entries) sqlite3_finalize(e.stmt);
    sqlite3_close_v2(r->db);
  }
  for (auto& [sql, e] : cache_.entries) sqlite3_finalize(e.stmt);
  sqlite3_close_v2(db_);
}

Database::Guard::~Guard() {
  if (owner_) owner_->release_reader(reader_);
}

namespace {

// Read connections beyond this wait for one to come back.
constexpr std::size_t kMaxReaders = 4;

sqlite3* open_reader(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA cache_size=-16384; PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
  return db;
}

}  // namespace

Database::Guard Database::read() {
  if (!read_pool_) return lock();
  std::unique_lock<std::mutex> pool(pool_mutex_);
  for (;;) {
    for (std::size_t i = 0; i < readers_.size(); ++i) {
      if (readers_[i]->busy) continue;
      readers_[i]->busy = true;
      return Guard(this, i, readers_[i]->db, &readers_[i]->cache);
    }
    if (readers_.size() < kMaxReaders) {
      if (sqlite3* db = open_reader(path_)) {
        readers_.push_back(std::make_unique<Reader>());
        readers_.back()->db = db;
        readers_.back()->busy = true;
        return Guard(this, readers_.size() - 1, db, &readers_.back()->cache);
      }
      if (readers_.empty()) {
        // No read connection can be opened here: the writer's connection serves.
        pool.unlock();
        return lock();
      }
    }
    pool_free_.wait(pool);
  }
}

void Database::release_reader(std::size_t i) {
  {
    std::lock_guard<std::mutex> pool(pool_mutex_);
    readers_[i]->busy = false;
  }
  pool_free_.notify_one();
}

namespace {

// Log frames after which a checkpoint is asked for (SQLite's own default).
constexpr int kCheckpointFrames = 1000;

}  // namespace

int Database::on_wal_commit(void* self, sqlite3*, const char*, int frames) {
  // Runs inside the writer's commit, under the write lock: only a signal.
  if (frames < kCheckpointFrames) return SQLITE_OK;
  auto* d = static_cast<Database*>(self);
  {
    std::lock_guard<std::mutex> g(d->checkpoint_mutex_);
    if (d->checkpoint_stop_) return SQLITE_OK;
    d->checkpoint_due_ = true;
    // No exception may cross SQLite's frames: without a thread, a later
    // commit tries again.
    if (!d->checkpointer_.joinable()) {
      try {
        d->checkpointer_ = std::thread([d] { d->checkpoint_loop(); });
      } catch (const std::system_error&) {
        d->checkpoint_due_ = false;
        return SQLITE_OK;
      }
    }
  }
  d->checkpoint_wake_.notify_one();
  return SQLITE_OK;
}

void Database::checkpoint_loop() {
  sqlite3* db = nullptr;
  for (;;) {
    {
      std::unique_lock<std::mutex> g(checkpoint_mutex_);
      checkpoint_wake_.wait(g, [this] { return checkpoint_due_ || checkpoint_stop_; });
      if (checkpoint_stop_) break;
      checkpoint_due_ = false;
      checkpoint_running_ = true;
    }
    if (!db) {
      // The connection finds the log at its first read.
      if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
          sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        std::lock_guard<std::mutex> g(checkpoint_mutex_);
        checkpoint_running_ = false;
        checkpoint_idle_.notify_all();
        continue;
      }
    }
    // A passive checkpoint copies what no reader still needs and waits for
    // nobody. Commits made meanwhile are copied by the next pass, until a
    // pass finds nothing new; the writer then starts the log over at its
    // next commit. Frames a long read still needs wait for a later commit.
    int last_log = -1, last_copied = -1;
    for (int pass = 0; pass < 16; ++pass) {
      int log = 0, copied = 0;
      if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK || log < 0) break;
      if (copied >= log && log == last_log) break;
      if (copied < log && copied == last_copied) break;
      last_log = log;
      last_copied = copied;
    }
    {
      std::lock_guard<std::mutex> g(checkpoint_mutex_);
      checkpoint_running_ = false;
    }
    checkpoint_idle_.notify_all();
  }
  sqlite3_close_v2(db);
}

void Database::settle_checkpoints() {
  std::unique_lock<std::mutex> g(checkpoint_mutex_);
  checkpoint_idle_.wait(g, [this] { return checkpoint_stop_ || (!checkpoint_due_ && !checkpoint_running_); });
}

void Database::stop_checkpoints() {
  {
    std::lock_guard<std::mutex> g(checkpoint_mutex_);
    checkpoint_stop_ = true;
  }
  checkpoint_wake_.notify_one();
  if (checkpointer_.joinable()) checkpointer_.join();
}

namespace {

// A report answer of a few megabytes is allocated and freed on every call.
// With the default thresholds glibc maps such blocks afresh and returns them
// to the system each time, so the next call faults every page in again; keep
// freed memory in the heap for reuse instead.
void keep_freed_memory() {
#ifdef M_MMAP_THRESHOLD
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  });
#endif
}

// The activity history is private: the file is made owner-only before SQLite
// opens it, and SQLite gives its journal, WAL and shared-memory files the
// mode of the database file. Side files left by an older run are tightened too.
void make_owner_only(const std::filesystem::path& path) {
  const std::string& p = path.native();
  if (p.empty() || p == ":memory:" || p.rfind("file:", 0) == 0) return;
  int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* side : {"", "-wal", "-shm", "-journal"}) (void)::chmod((p + side).c_str(), 0600);
}

}  // namespace

Result<std::shared_ptr<Database>> Database::open_connection(const std::filesystem::path& path) {
  keep_freed_memory();
  // SQLite's memory statistics put one process-wide mutex around every
  // allocation it makes, held across the C allocator's call: a read
  // connection building a large answer then stalls the writer whenever the
  // allocator is slow. Nothing here reads those statistics. Only possible
  // before SQLite's first use in the process; later it stays as it was.
  static std::once_flag no_memory_statistics;
  std::call_once(no_memory_statistics, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  make_owner_only(path);
  sqlite3* db = nullptr;
  // No SQLite mutex: every use of the connection holds our own.
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return err(std::move(msg));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  std::shared_ptr<Database> out(new Database(path, db));
  {
    auto g = out->lock();
    DW_TRY(g->exec("PRAGMA foreign_keys=ON"));
    // Write-ahead logging with normal syncing: a tracker tick or a seed row
    // commits without an fsync of its own, and readers never block the writer.
    // A file that cannot switch (read-only media) keeps its journal mode.
    (void)g->exec("PRAGMA journal_mode=WAL");
    // Read connections need the log; an in-memory file has no other connections.
    if (auto mode = g->prepare("PRAGMA journal_mode"); mode.ok()) {
      auto row = mode->step();
      out->read_pool_ = row.ok() && *row && mode->col_text(0) == "wal" && !path.empty() &&
                        path != ":memory:" && !sqlite3_db_readonly(db, "main");
    }
    (void)g->exec("PRAGMA synchronous=NORMAL");
    // With read connections beside it, the writer hands checkpoints to a
    // thread of their own instead of running them inside a commit.
    if (out->read_pool_) sqlite3_wal_hook(db, &Database::on_wal_commit, out.get());
    // Year-long reports read every page of the events table; a 64 MiB page
    // cache keeps a year of history in memory between them.
    (void)g->exec("PRAGMA cache_size=-65536");
    (void)g->exec("PRAGMA temp_store=MEMORY");
    // The report digests' triggers must also see the rows that INSERT OR
    // REPLACE deletes.
    DW_TRY(g->exec("PRAGMA recursive_triggers=ON"));
  }
  return out;
}

}  // namespace dw

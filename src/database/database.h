// The one write connection of the application, behind one mutex, and a small
// pool of read connections.
//
// Operations are free functions grouped per subsystem (reports.h, tracking.h,
// ...). A public operation takes `Database&`, calls `lock()` once and passes
// the resulting `Conn&` to private helpers, so composite operations never lock
// twice. Long reads (exports, feeds, evaluations) take `read()` instead: with
// write-ahead logging they run on a read connection of their own and neither
// wait for the writer nor make it wait. Statements are prepared per
// operation; those that run on every tick or report stay prepared on the
// connection (`Conn::cached`).
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"

namespace dw {

// A column's value as the database holds it, copied without any conversion
// of its storage class. A cursor kept as one compares, when bound again, as
// the stored value itself does: a start kept as converted text would sort
// elsewhere than the BLOB or INTEGER it came from.
class StoredValue {
 public:
  StoredValue() = default;
  explicit StoredValue(const sqlite3_value* v) : v_(v ? sqlite3_value_dup(v) : nullptr) {}
  StoredValue(const StoredValue& o) : StoredValue(o.v_) {}
  StoredValue(StoredValue&& o) noexcept : v_(std::exchange(o.v_, nullptr)) {}
  StoredValue& operator=(StoredValue o) noexcept {
    std::swap(v_, o.v_);
    return *this;
  }
  ~StoredValue() { sqlite3_value_free(v_); }
  // Null when there is no value, or its copy could not be made.
  const sqlite3_value* raw() const { return v_; }

 private:
  sqlite3_value* v_ = nullptr;
};

// A prepared statement; finalised on destruction. Bind errors are kept and
// reported by the next step.
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
  // A statement lent from the connection's cache: reset and handed back
  // instead of finalised; `in_use` is its cache entry's mark.
  Stmt(sqlite3* db, sqlite3_stmt* s, bool* in_use) : db_(db), s_(s), in_use_(in_use) {}
  Stmt(Stmt&& o) noexcept : db_(o.db_), s_(o.s_), bind_error_(o.bind_error_), in_use_(o.in_use_) {
    o.s_ = nullptr;
    o.in_use_ = nullptr;
  }
  Stmt& operator=(Stmt&& o) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Parameters are 1-based like SQLite's.
  Stmt& bind(int idx, std::nullptr_t);
  Stmt& bind(int idx, std::int64_t v);
  Stmt& bind(int idx, int v) { return bind(idx, static_cast<std::int64_t>(v)); }
  Stmt& bind(int idx, bool v) { return bind(idx, static_cast<std::int64_t>(v ? 1 : 0)); }
  Stmt& bind(int idx, double v);
  Stmt& bind(int idx, std::string_view v);
  Stmt& bind(int idx, const char* v) { return bind(idx, std::string_view(v)); }
  Stmt& bind(int idx, const std::string& v) { return bind(idx, std::string_view(v)); }
  // The value as it was stored (NULL for an empty one).
  Stmt& bind(int idx, const StoredValue& v);
  template <class T>
  Stmt& bind(int idx, const std::optional<T>& v) {
    return v ? bind(idx, *v) : bind(idx, nullptr);
  }
  // Binds every argument in order, starting at parameter 1.
  template <class... A>
  Stmt& bind_all(const A&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // Advances one row: true when a row is ready, false when done.
  Result<bool> step();
  // Steps to the end (for writes).
  Status run();
  Status reset();

  int column_count() const { return sqlite3_column_count(s_); }
  int column_type(int col) const { return sqlite3_column_type(s_, col); }
  bool is_null(int col) const { return column_type(col) == SQLITE_NULL; }
  std::int64_t col_int(int col) const { return sqlite3_column_int64(s_, col); }
  double col_double(int col) const { return sqlite3_column_double(s_, col); }
  std::string col_text(int col) const;
  std::optional<std::string> col_opt_text(int col) const;
  // The column's value as stored; unlike col_text it converts nothing, so
  // the row's readers still see its own storage class.
  StoredValue col_value(int col) const { return StoredValue(sqlite3_column_value(s_, col)); }
  const char* col_name(int col) const { return sqlite3_column_name(s_, col); }
  sqlite3_stmt* raw() const { return s_; }

 private:
  Stmt& check_bind(int rc);
  void release();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* s_ = nullptr;
  int bind_error_ = SQLITE_OK;
  bool* in_use_ = nullptr;
};

// Statements kept prepared for the life of a connection, by SQL text.
struct StatementCache {
  struct Entry {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  std::unordered_map<std::string, Entry> entries;
};

// A locked connection. Lives only as long as the lock of one operation.
class Conn {
 public:
  explicit Conn(sqlite3* db, StatementCache* cache = nullptr) : db_(db), cache_(cache) {}
  sqlite3* raw() const { return db_; }
  Result<Stmt> prepare(std::string_view sql) const;
  // Like prepare, but the statement stays prepared on the connection for the
  // next call with the same text (for statements run on every report or
  // tick). A text already lent out is prepared afresh.
  Result<Stmt> cached(std::string_view sql) const;
  // Runs one or more statements without results.
  Status exec(const std::string& sql) const;
  std::string last_error() const { return sqlite3_errmsg(db_); }
  std::int64_t changes() const { return sqlite3_changes64(db_); }

 private:
  sqlite3* db_;
  StatementCache* cache_;
};

class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating when missing) the file with foreign keys enforced. Makes no
  // schema; see `create_database` in schema.h for the full start-up open.
  static Result<std::shared_ptr<Database>> open_connection(const std::filesystem::path& path);

  // Holds the connection mutex (or, from `read()`, a read connection) for the
  // guard's lifetime.
  class Guard {
   public:
    Conn& conn() { return conn_; }
    Conn* operator->() { return &conn_; }
    Guard(Guard&& o) noexcept
        : lock_(std::move(o.lock_)), conn_(o.conn_), owner_(std::exchange(o.owner_, nullptr)), reader_(o.reader_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    friend class Database;
    Guard(std::mutex& m, sqlite3* db, StatementCache* cache) : lock_(m), conn_(db, cache) {}
    Guard(Database* owner, std::size_t reader, sqlite3* db, StatementCache* cache)
        : conn_(db, cache), owner_(owner), reader_(reader) {}
    std::unique_lock<std::mutex> lock_;
    Conn conn_;
    Database* owner_ = nullptr;  // set when the guard holds a read connection
    std::size_t reader_ = 0;
  };
  Guard lock() { return Guard(mutex_, db_, &cache_); }
  // A read-only connection of the pool: it sees every committed write and
  // never the write connection's open transaction. Waits only while every
  // read connection is out. Where the file has no write-ahead log (an
  // in-memory or read-only database) it is `lock()`. Never take `lock()`
  // while holding a read guard.
  Guard read();
  // Whether `read()` hands out read connections.
  bool has_read_pool() const { return read_pool_; }
  // Waits until the checkpoint thread has nothing left to do. A writer of a
  // burst (a restore page) calls it after its writes, without the write
  // lock, so the log is copied back and started over between bursts instead
  // of growing while the thread chases the writer.
  void settle_checkpoints();

  // What an operation keeps in memory between its calls on this database
  // (what an evaluation last saw, decoded digests), one T per key, made on
  // first use. The caller guards its own fields.
  template <class T>
  std::shared_ptr<T> memo(const std::string& key) {
    std::lock_guard<std::mutex> g(memo_mutex_);
    auto& slot = memos_[key];
    if (!slot) slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(slot);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Reader {
    sqlite3* db = nullptr;
    StatementCache cache;
    bool busy = false;
  };
  Database(std::filesystem::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  void release_reader(std::size_t i);
  // Called by SQLite on the write connection after each commit.
  static int on_wal_commit(void* self, sqlite3* db, const char* schema, int frames);
  void checkpoint_loop();
  void stop_checkpoints();
  std::filesystem::path path_;
  sqlite3* db_;
  std::mutex mutex_;
  StatementCache cache_;
  bool read_pool_ = false;
  std::mutex pool_mutex_;
  std::condition_variable pool_free_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::mutex memo_mutex_;
  std::unordered_map<std::string, std::shared_ptr<void>> memos_;
  // Checkpoints of the write-ahead log run on a thread and connection of
  // their own, so the writer never copies pages or syncs while it holds the
  // write lock.
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wake_;
  std::thread checkpointer_;
  bool checkpoint_due_ = false;
  std::condition_variable checkpoint_idle_;
  bool checkpoint_running_ = false;
  bool checkpoint_stop_ = false;
};

// Runs `body(conn)` inside BEGIN IMMEDIATE … COMMIT; rolls back when the body
// fails or the commit does.
template <class F>
auto with_transaction(Conn& conn, F&& body) -> decltype(body(conn)) {
  if (auto st = conn.exec("BEGIN IMMEDIATE"); !st.ok()) return std::move(st).take_error();
  auto result = body(conn);
  if (!result.ok()) {
    (void)conn.exec("ROLLBACK");
    return result;
  }
  if (auto st = conn.exec("COMMIT"); !st.ok()) {
    (void)conn.exec("ROLLBACK");
    return std::move(st).take_error();
  }
  return result;
}

}  // namespace dw

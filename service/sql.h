// The SQLite helpers of the service's stores: one prepared statement that
// finalises itself, plain execution, and a transaction around a step.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace dws::sql {

using dw::err;
using dw::Status;

// Copies the connection's most recent error message into a string.
inline std::string db_error(sqlite3* conn) { return sqlite3_errmsg(conn); }

// One prepared statement, finalised when it goes out of scope.
class Stmt {
 public:
  // A length of -1 makes SQLite read the SQL up to its terminating NUL. Only the first statement
  // in the text is compiled. On failure the message is kept and stmt_ stays null, which ok()
  // reports.
  Stmt(sqlite3* conn, const char* sql) : conn_(conn) {
    if (sqlite3_prepare_v2(conn, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      error_ = db_error(conn);
      stmt_ = nullptr;
    }
  }
  // sqlite3_finalize accepts a null handle, so a statement that failed to prepare is destroyed
  // without harm.
  ~Stmt() { sqlite3_finalize(stmt_); }
  // Two copies would finalise the same handle twice, so copying is refused.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // Makes the statement ready to run again with new values.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  const std::string& error() const { return error_; }

  // Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so v may go away
  // after the call. Each binder returns *this so binds can be chained.
  Stmt& text(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& opt_text(int i, const std::optional<std::string>& v) {
    if (v) return text(i, *v);
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  Stmt& integer(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Stmt& blob(int i, const std::vector<unsigned char>& v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() {
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) error_ = db_error(conn_);
    return rc;
  }
  // Counts a first row as success as well as completion, and takes one step only. The statement
  // must be reset before it runs again.
  Status run() {
    if (!ok()) return err(error_);
    int rc = step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return err(error_);
    return {};
  }

  // Column indexes start at 0. The byte count is read after the text, so it is the length of that
  // text. A NULL column gives the empty string.
  std::string col_text(int i) const {
    auto p = sqlite3_column_text(stmt_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)) : std::string();
  }
  // The type is checked first so that NULL stays apart from an empty text.
  std::optional<std::string> col_opt_text(int i) const {
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    return col_text(i);
  }
  std::int64_t col_int(int i) const { return sqlite3_column_int64(stmt_, i); }
  std::optional<std::int64_t> col_opt_int(int i) const {
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    return col_int(i);
  }
  std::vector<unsigned char> col_blob(int i) const {
    auto p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
    return std::vector<unsigned char>(p, p + sqlite3_column_bytes(stmt_, i));
  }

 private:
  sqlite3* conn_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

// sqlite3_exec runs every statement in sql. Its message is allocated by SQLite and must be
// released with sqlite3_free. When it gives none, the connection's message is used instead.
inline Status exec(sqlite3* conn, const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(conn, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string text = msg ? msg : db_error(conn);
    sqlite3_free(msg);
    return err(text);
  }
  return {};
}

// BEGIN IMMEDIATE takes the write lock before fn runs. If fn fails, the rollback's own result is
// ignored and fn's status is returned. If the commit fails, a rollback is tried and the commit's
// error is returned.
template <class Fn>
Status in_transaction(sqlite3* conn, Fn&& fn) {
  DW_TRY(exec(conn, "BEGIN IMMEDIATE"));
  Status s = fn();
  if (!s.ok()) {
    (void)exec(conn, "ROLLBACK");
    return s;
  }
  Status c = exec(conn, "COMMIT");
  if (!c.ok()) (void)exec(conn, "ROLLBACK");
  return c;
}

}  // namespace dws::sql

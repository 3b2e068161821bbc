/*
 * Keeps the web service's accounts, login sessions, emailed verification codes and avatars in one
 * SQLite file, whose schema also holds tables for synced records, devices and per-session syncs.
 * open_account_db creates or opens the file, switches on foreign keys and WAL, applies the schema
 * and adds last_used_at to older session tables; every other function works on the AccountDb it
 * returns. Each of those functions holds the AccountDb's mutex for its whole run, so calls from
 * several threads are serialized on the single connection. Sessions and codes are keyed by digest
 * strings the caller passes in. Multi-step changes (account creation, password replacement,
 * preference edits, avatar replacement) run inside one in_transaction call each.
 */
#include "account_store.h"

#include "sql.h"

#include <fmt/format.h>

#include <utility>

namespace dws {
namespace {

using dw::err;
using dw::Result;
using dw::Status;
using namespace sql;

// Every statement uses IF NOT EXISTS, so running the schema on each open leaves an existing file's
// tables and rows as they are. Deleting an account cascades to its sessions, sync tables and
// avatars, and deleting a session cascades to its session_syncs row, but only while foreign keys
// are on.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  avatar_id TEXT,
  preferences TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  token_digest TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER
);
CREATE INDEX IF NOT EXISTS sessions_account ON sessions(account_id);
CREATE TABLE IF NOT EXISTS pending_codes (
  email TEXT NOT NULL,
  purpose TEXT NOT NULL,
  code_digest TEXT NOT NULL,
  sent_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  failed_attempts INTEGER NOT NULL DEFAULT 0,
  verified_at INTEGER,
  PRIMARY KEY (email, purpose)
);
-- The latest version of every uploaded record; list is the record's position
-- in the restore order, key its identity within the list as a JSON array.
CREATE TABLE IF NOT EXISTS sync_records (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  list INTEGER NOT NULL,
  record_key TEXT NOT NULL,
  parent_key TEXT,
  device_id TEXT NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (account_id, list, record_key)
);
CREATE TABLE IF NOT EXISTS sync_devices (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL,
  platform TEXT NOT NULL,
  first_sync_at TEXT NOT NULL,
  last_sync_at TEXT NOT NULL,
  sync_count INTEGER NOT NULL,
  PRIMARY KEY (account_id, device_id)
);
CREATE TABLE IF NOT EXISTS session_syncs (
  token_digest TEXT PRIMARY KEY REFERENCES sessions(token_digest) ON DELETE CASCADE,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  last_sync_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS avatars (
  id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  created_at INTEGER NOT NULL
);
)sql";

// The stored preferences are read only where they are changed.
constexpr const char* kAccountColumns = "a.id, a.email, a.name, a.password_hash, a.avatar_id, a.created_at";

// Column indexes follow the order of kAccountColumns. Column 4 may be NULL and then becomes an
// empty optional.
Account read_account(const Stmt& s) {
  Account a;
  a.id = s.col_text(0);
  a.email = s.col_text(1);
  a.name = s.col_text(2);
  a.password_hash = s.col_text(3);
  a.avatar_id = s.col_opt_text(4);
  a.created_at = s.col_int(5);
  return a;
}

// Binds `key` to ?1 and reads only the first row. Both callers query a unique column (the email,
// or the session's primary key), so at most one row can match. No row gives an empty optional; a
// failed step gives an error.
Result<std::optional<Account>> one_account(sqlite3* conn, const std::string& sql, const std::string& key) {
  Stmt s(conn, sql.c_str());
  if (!s.ok()) return err(s.error());
  s.text(1, key);
  int rc = s.step();
  if (rc == SQLITE_ROW) return std::optional<Account>(read_account(s));
  if (rc == SQLITE_DONE) return std::optional<Account>();
  return err(s.error());
}

}  // namespace

// sqlite3_close_v2 is a no-op on a null handle, so an AccountDb whose open never produced a
// connection is still destroyed without a special case.
AccountDb::~AccountDb() { sqlite3_close_v2(conn); }

Result<std::unique_ptr<AccountDb>> open_account_db(const std::filesystem::path& file) {
  auto db = std::make_unique<AccountDb>();
  if (sqlite3_open_v2(file.c_str(), &db->conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle that carries the error message. A null handle means
    // SQLite could not allocate one at all.
    std::string msg = db->conn ? db_error(db->conn) : "out of memory";
    return err(fmt::format("cannot open {}: {}", file.string(), msg));
  }
  // Waits up to 5000 ms for another connection's lock instead of failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db->conn, 5000);
  DW_TRY(exec(db->conn, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;"));
  DW_TRY(exec(db->conn, kSchema));
  // Files made before sessions could expire lack the column; their sessions
  // count as last used when they were opened.
  Stmt has(db->conn, "SELECT 1 FROM pragma_table_info('sessions') WHERE name = 'last_used_at'");
  if (!has.ok()) return err(has.error());
  // A row means the column exists; a new file gets it from the schema. SQLITE_DONE means an older
  // file lacks it, so the column is added once and later opens find it.
  int rc = has.step();
  if (rc == SQLITE_DONE) {
    DW_TRY(exec(db->conn, "ALTER TABLE sessions ADD COLUMN last_used_at INTEGER"));
  } else if (rc != SQLITE_ROW) {
    return err(has.error());
  }
  return db;
}

Result<std::optional<Account>> find_account_by_email(AccountDb& db, const std::string& email) {
  std::lock_guard lock(db.mu);
  return one_account(db.conn, fmt::format("SELECT {} FROM accounts a WHERE a.email = ?1", kAccountColumns), email);
}

Result<std::optional<Account>> find_account_by_token(AccountDb& db, const std::string& token_digest,
                                                     std::int64_t now, std::int64_t idle_limit) {
  // The mutex is held across the lookup, the possible delete and the touch, so two requests with
  // the same token cannot interleave these steps.
  std::lock_guard lock(db.mu);
  Stmt used(db.conn, "SELECT COALESCE(last_used_at, created_at) FROM sessions WHERE token_digest = ?1");
  if (!used.ok()) return err(used.error());
  used.text(1, token_digest);
  int rc = used.step();
  if (rc == SQLITE_DONE) return std::optional<Account>();
  if (rc != SQLITE_ROW) return err(used.error());
  // Expiry by idle time. With idle_limit 3600 and a session last used at 1000, now 4600 keeps the
  // session (the difference equals the limit), while now 4601 deletes it and answers no account.
  if (now - used.col_int(0) > idle_limit) {
    Stmt del(db.conn, "DELETE FROM sessions WHERE token_digest = ?1");
    del.text(1, token_digest);
    DW_TRY(del.run());
    return std::optional<Account>();
  }
  // Every successful lookup moves last_used_at to now, so a session used at least once per
  // idle_limit stays valid.
  Stmt touch(db.conn, "UPDATE sessions SET last_used_at = ?2 WHERE token_digest = ?1");
  touch.text(1, token_digest).integer(2, now);
  DW_TRY(touch.run());
  return one_account(
      db.conn,
      fmt::format("SELECT {} FROM sessions s JOIN accounts a ON a.id = s.account_id WHERE s.token_digest = ?1",
                  kAccountColumns),
      token_digest);
}

Status create_account(AccountDb& db, const Account& a, const std::string& token_digest) {
  std::lock_guard lock(db.mu);
  // The UNIQUE email column makes a second account for the same address fail at this insert. The
  // first session is stored with created_at and last_used_at both set to the account's creation
  // time.
  return in_transaction(db.conn, [&]() -> Status {
    Stmt ins(db.conn,
             "INSERT INTO accounts (id, email, name, password_hash, avatar_id, preferences, created_at) "
             "VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6)");
    if (!ins.ok()) return err(ins.error());
    ins.text(1, a.id).text(2, a.email).text(3, a.name).text(4, a.password_hash).text(5, a.preferences);
    ins.integer(6, a.created_at);
    DW_TRY(ins.run());
    // A completed registration consumes the pending register code of that email.
    Stmt code(db.conn, "DELETE FROM pending_codes WHERE email = ?1 AND purpose = 'register'");
    code.text(1, a.email);
    DW_TRY(code.run());
    Stmt ses(db.conn,
             "INSERT INTO sessions (token_digest, account_id, created_at, last_used_at) VALUES (?1, ?2, ?3, ?3)");
    ses.text(1, token_digest).text(2, a.id).integer(3, a.created_at);
    return ses.run();
  });
}

Status add_session(AccountDb& db, const std::string& account_id, const std::string& token_digest,
                   std::int64_t now) {
  std::lock_guard lock(db.mu);
  // token_digest is the primary key, so adding a digest that is already stored fails the insert.
  Stmt s(db.conn,
         "INSERT INTO sessions (token_digest, account_id, created_at, last_used_at) VALUES (?1, ?2, ?3, ?3)");
  s.text(1, token_digest).text(2, account_id).integer(3, now);
  return s.run();
}

Result<bool> remove_session(AccountDb& db, const std::string& token_digest) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn, "DELETE FROM sessions WHERE token_digest = ?1");
  s.text(1, token_digest);
  DW_TRY(s.run());
  // sqlite3_changes counts the rows changed by the last statement on this connection, and under
  // the mutex that is this DELETE. False therefore means no session had that digest.
  return sqlite3_changes(db.conn) > 0;
}

Status replace_password(AccountDb& db, const std::string& account_id, const std::string& password_hash,
                        const std::string& email) {
  std::lock_guard lock(db.mu);
  return in_transaction(db.conn, [&]() -> Status {
    Stmt up(db.conn, "UPDATE accounts SET password_hash = ?1 WHERE id = ?2");
    up.text(1, password_hash).text(2, account_id);
    DW_TRY(up.run());
    // Whoever held a session may have known the old password.
    Stmt sessions(db.conn, "DELETE FROM sessions WHERE account_id = ?1");
    sessions.text(1, account_id);
    DW_TRY(sessions.run());
    // The reset code is found by the email passed in, not by the address stored on the account.
    Stmt code(db.conn, "DELETE FROM pending_codes WHERE email = ?1 AND purpose = 'reset'");
    code.text(1, email);
    return code.run();
  });
}

Status change_preferences(AccountDb& db, const std::string& account_id,
                          const std::function<Result<std::string>(const std::string&)>& change) {
  std::lock_guard lock(db.mu);
  return in_transaction(db.conn, [&]() -> Status {
    // The read and the write happen under the mutex and within one in_transaction call, so no
    // other change to this row can land between them.
    Stmt get(db.conn, "SELECT preferences FROM accounts WHERE id = ?1");
    if (!get.ok()) return err(get.error());
    get.text(1, account_id);
    int rc = get.step();
    if (rc != SQLITE_ROW) return err(rc == SQLITE_DONE ? std::string("no such account") : get.error());
    // `change` receives the stored preference text and returns its replacement. If it returns an
    // error, that error is passed up and nothing is written.
    auto changed = change(get.col_text(0));
    if (!changed.ok()) return std::move(changed).take_error();
    Stmt put(db.conn, "UPDATE accounts SET preferences = ?1 WHERE id = ?2");
    put.text(1, *changed).text(2, account_id);
    return put.run();
  });
}

Result<std::string> get_preferences(AccountDb& db, const std::string& account_id) {
  std::lock_guard lock(db.mu);
  Stmt get(db.conn, "SELECT preferences FROM accounts WHERE id = ?1");
  if (!get.ok()) return err(get.error());
  get.text(1, account_id);
  if (get.step() != SQLITE_ROW) return err(get.error());
  return get.col_text(0);
}

Result<std::optional<PendingCode>> find_code(AccountDb& db, const std::string& email, const std::string& purpose) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn,
         "SELECT code_digest, sent_at, expires_at, failed_attempts, verified_at FROM pending_codes "
         "WHERE email = ?1 AND purpose = ?2");
  if (!s.ok()) return err(s.error());
  s.text(1, email).text(2, purpose);
  int rc = s.step();
  if (rc == SQLITE_DONE) return std::optional<PendingCode>();
  if (rc != SQLITE_ROW) return err(s.error());
  PendingCode c;
  c.code_digest = s.col_text(0);
  c.sent_at = s.col_int(1);
  c.expires_at = s.col_int(2);
  c.failed_attempts = static_cast<int>(s.col_int(3));
  c.verified_at = s.col_opt_int(4);
  return std::optional<PendingCode>(std::move(c));
}

Status put_code(AccountDb& db, const std::string& email, const std::string& purpose, const PendingCode& c) {
  std::lock_guard lock(db.mu);
  // INSERT OR REPLACE on the (email, purpose) key means a new code overwrites the previous one for
  // that pair. The attempt count and verified time become whatever `c` holds.
  Stmt s(db.conn,
         "INSERT OR REPLACE INTO pending_codes (email, purpose, code_digest, sent_at, expires_at, failed_attempts, "
         "verified_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  s.text(1, email).text(2, purpose).text(3, c.code_digest).integer(4, c.sent_at).integer(5, c.expires_at);
  s.integer(6, c.failed_attempts);
  if (c.verified_at) {
    s.integer(7, *c.verified_at);
  } else {
    // An unverified code stores verified_at as NULL, which find_code reads back as an empty
    // optional.
    s.opt_text(7, std::nullopt);
  }
  return s.run();
}

Status delete_code(AccountDb& db, const std::string& email, const std::string& purpose) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn, "DELETE FROM pending_codes WHERE email = ?1 AND purpose = ?2");
  s.text(1, email).text(2, purpose);
  return s.run();
}

Status count_failed_attempt(AccountDb& db, const std::string& email, const std::string& purpose) {
  std::lock_guard lock(db.mu);
  // With no pending code for the pair, the update matches no row and does not create one.
  Stmt s(db.conn,
         "UPDATE pending_codes SET failed_attempts = failed_attempts + 1 WHERE email = ?1 AND purpose = ?2");
  s.text(1, email).text(2, purpose);
  return s.run();
}

Status mark_code_verified(AccountDb& db, const std::string& email, const std::string& purpose, std::int64_t now) {
  std::lock_guard lock(db.mu);
  // As with the attempt counter, an absent code is left absent rather than created.
  Stmt s(db.conn, "UPDATE pending_codes SET verified_at = ?3 WHERE email = ?1 AND purpose = ?2");
  s.text(1, email).text(2, purpose).integer(3, now);
  return s.run();
}

Status set_avatar(AccountDb& db, const std::string& account_id, const std::optional<std::string>& avatar_id,
                  const std::optional<Avatar>& avatar, std::int64_t now) {
  std::lock_guard lock(db.mu);
  return in_transaction(db.conn, [&]() -> Status {
    // Every avatar of the account is deleted first, so the account keeps at most one stored image.
    Stmt del(db.conn, "DELETE FROM avatars WHERE account_id = ?1");
    del.text(1, account_id);
    DW_TRY(del.run());
    // Both values are needed to store a new image. For example, avatar_id "x" with no avatar only
    // removes the old image and sets the account's avatar_id to NULL.
    if (avatar_id && avatar) {
      Stmt ins(db.conn,
               "INSERT INTO avatars (id, account_id, content_type, bytes, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
      ins.text(1, *avatar_id).text(2, account_id).text(3, avatar->content_type).blob(4, avatar->bytes);
      ins.integer(5, now);
      DW_TRY(ins.run());
    }
    Stmt up(db.conn, "UPDATE accounts SET avatar_id = ?1 WHERE id = ?2");
    up.opt_text(1, avatar ? avatar_id : std::nullopt).text(2, account_id);
    return up.run();
  });
}

Result<std::optional<Avatar>> find_avatar(AccountDb& db, const std::string& avatar_id) {
  std::lock_guard lock(db.mu);
  // The lookup uses the avatar id alone; the owning account plays no part in it.
  Stmt s(db.conn, "SELECT content_type, bytes FROM avatars WHERE id = ?1");
  if (!s.ok()) return err(s.error());
  s.text(1, avatar_id);
  int rc = s.step();
  if (rc == SQLITE_DONE) return std::optional<Avatar>();
  if (rc != SQLITE_ROW) return err(s.error());
  return std::optional<Avatar>(Avatar{s.col_text(0), s.col_blob(1)});
}

}  // namespace dws

// The service's own SQLite file: accounts, sessions, pending e-mail codes and
// avatar pictures. One connection behind one mutex; every public operation
// locks it once. Times are Unix seconds.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace dws {

struct AccountDb {
  sqlite3* conn = nullptr;
  std::mutex mu;
  ~AccountDb();
};

struct Account {
  std::string id;
  std::string email;  // normalised: trimmed, ASCII lower case
  std::string name;
  std::string password_hash;
  std::optional<std::string> avatar_id;
  std::string preferences;  // compact JSON object text; only set when an account is created
  std::int64_t created_at = 0;
};

// A pending e-mail code of one purpose ("register" or "reset") for one address.
struct PendingCode {
  std::string code_digest;
  std::int64_t sent_at = 0;
  std::int64_t expires_at = 0;
  int failed_attempts = 0;
  std::optional<std::int64_t> verified_at;
};

struct Avatar {
  std::string content_type;
  std::vector<unsigned char> bytes;
};

dw::Result<std::unique_ptr<AccountDb>> open_account_db(const std::filesystem::path& file);

dw::Result<std::optional<Account>> find_account_by_email(AccountDb& db, const std::string& email);
// The account of a session used within idle_limit seconds before now, which
// marks it used now; a session idle for longer is ended.
dw::Result<std::optional<Account>> find_account_by_token(AccountDb& db, const std::string& token_digest,
                                                         std::int64_t now, std::int64_t idle_limit);

// Creates the account, consumes the registration code and opens the first
// session in one transaction; refuses an address that is already taken.
dw::Status create_account(AccountDb& db, const Account& account, const std::string& token_digest);

dw::Status add_session(AccountDb& db, const std::string& account_id, const std::string& token_digest,
                       std::int64_t now);
// True when a session with that digest existed.
dw::Result<bool> remove_session(AccountDb& db, const std::string& token_digest);

// Sets a new password, ends every session of the account and consumes the
// reset code in one transaction.
dw::Status replace_password(AccountDb& db, const std::string& account_id, const std::string& password_hash,
                            const std::string& email);

// Replaces the stored preferences (a compact JSON object text) by what change
// makes of them, in one transaction; a refusal of change leaves them as they were.
dw::Status change_preferences(AccountDb& db, const std::string& account_id,
                              const std::function<dw::Result<std::string>(const std::string&)>& change);
dw::Result<std::string> get_preferences(AccountDb& db, const std::string& account_id);

dw::Result<std::optional<PendingCode>> find_code(AccountDb& db, const std::string& email, const std::string& purpose);
dw::Status put_code(AccountDb& db, const std::string& email, const std::string& purpose, const PendingCode& code);
dw::Status delete_code(AccountDb& db, const std::string& email, const std::string& purpose);
dw::Status count_failed_attempt(AccountDb& db, const std::string& email, const std::string& purpose);
dw::Status mark_code_verified(AccountDb& db, const std::string& email, const std::string& purpose, std::int64_t now);

// Replaces the account's picture (the old one is deleted) or, with no
// picture, removes it.
dw::Status set_avatar(AccountDb& db, const std::string& account_id, const std::optional<std::string>& avatar_id,
                      const std::optional<Avatar>& avatar, std::int64_t now);
dw::Result<std::optional<Avatar>> find_avatar(AccountDb& db, const std::string& avatar_id);

}  // namespace dws

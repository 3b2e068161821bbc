// The HTTP side of the local web service: one route per endpoint the
// application calls, JSON in and out, bearer tokens for everything that
// belongs to an account, CORS answers for the application's pages.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "account_store.h"
#include "sync_store.h"
#include "core/result.h"
#include "secrets.h"

namespace dws {

struct ServiceConfig {
  std::filesystem::path data_dir;
  // Origins allowed to read answers besides pages served over loopback HTTP.
  std::vector<std::string> allowed_origins;
  HashCost hash_cost = interactive_hash_cost();
  // Unix seconds; the wall clock when empty.
  std::function<std::int64_t()> now;
  // Hands an e-mail code to the user. The default prints it on the console,
  // standing in for a mail server; the log records it either way.
  std::function<void(const std::string& email, const std::string& purpose, const std::string& code)> deliver_code;
  // A session not used for this long ends.
  std::int64_t session_idle_sec = 30 * 24 * 3600;
  // Where users write with feedback: the operator's contact address, named
  // on the feedback page (default_operator_contact() when empty).
  std::string operator_contact;
};

// Failed sign-ins, counted against three keys: the account from one client
// address, the client address over every account, and the account over every
// address. After a key's free failures, each further one locks it for a delay
// that doubles up to a ceiling, and only one attempt at a time is let through
// to find out whether the next delay is due. An attempt is reserved under the
// lock that checked it, so parallel guesses cannot all pass one check.
// An address that has signed in to an account is trusted for it: the
// account-wide lock does not hold it back, only its own failures do.
struct SignInThrottle {
  struct Entry {
    int failures = 0;
    int in_flight = 0;
    std::int64_t locked_until = 0;
    std::int64_t last_failure = 0;
  };
  std::mutex mu;
  std::unordered_map<std::string, Entry> entries;
  // "<address> <account e-mail>" -> the last successful sign-in from there.
  std::unordered_map<std::string, std::int64_t> trusted;
};

// Where the restore pages of each session start, remembered as they are
// served: the application asks for pages by number, one after another, and
// page p + 1 starts after the last record of page p. A page asked for out of
// turn starts from the nearest page remembered before it.
struct RestoreCursors {
  struct Chain {
    std::map<std::int64_t, RestorePosition> starts;  // by page number, from 2
    std::uint64_t used = 0;
  };
  std::mutex mu;
  std::unordered_map<std::string, Chain> chains;  // by session and page size
  std::uint64_t uses = 0;
};

struct Service {
  ServiceConfig config;
  std::unique_ptr<AccountDb> db;
  httplib::Server http;
  std::string base_url;  // where this service is reached, for avatar addresses
  std::mutex log_mu;
  std::FILE* log = nullptr;
  SignInThrottle sign_ins;
  std::mutex upload_mu;
  RestoreCursors restore_cursors;
  // The largest body each route takes, by "METHOD path".
  std::unordered_map<std::string, std::size_t> body_limits;
  ~Service();
};

// How long an e-mail code lives, how soon another may be sent, how many wrong
// tries it survives, and how long a verified reset code allows a new password.
inline constexpr std::int64_t kCodeLifetimeSec = 600;
inline constexpr std::int64_t kResendWaitSec = 60;
inline constexpr int kMaxWrongCodes = 5;
inline constexpr std::int64_t kVerifiedResetSec = 600;
inline constexpr std::size_t kMaxAvatarBytes = 5 * 1024 * 1024;
// Request bodies: an upload of synchronised data (the application splits a
// long history into bodies of at most 20 MiB, the bound it keeps exactly), a
// picture with its form, and every other route.
inline constexpr std::size_t kMaxSyncUploadBytes = 20 * 1024 * 1024;
inline constexpr std::size_t kMaxAvatarRequestBytes = kMaxAvatarBytes + 64 * 1024;
inline constexpr std::size_t kMaxSmallRequestBytes = 64 * 1024;
// How much of a refused body is still read (and dropped) so that the client
// gets the answer; a larger one is left unread and the connection ends.
inline constexpr std::size_t kMaxDroppedBytes = 4 * 1024 * 1024;
// The stored preferences (the onboarding profile, a few short texts) as
// compact JSON, after a change is merged in.
inline constexpr std::size_t kMaxPreferencesBytes = 16 * 1024;
// Failed sign-ins: free ones per account and client address, per client
// address over all accounts, and per account over all addresses; then locks
// of 1, 2, 4 ... seconds up to the ceiling. The account-wide lock holds back
// every address that has not signed in to the account (fresh ones too, so
// guesses spread over many addresses stay slow), and never an address that
// has, so a guesser elsewhere never locks the owner out. That trust lapses
// when the address has not signed in for a while.
inline constexpr int kFreeFailuresPerAccountAndAddress = 5;
inline constexpr int kFreeFailuresPerAddress = 20;
inline constexpr int kFreeFailuresPerAccount = 10;
inline constexpr std::int64_t kMaxSignInLockSec = 15 * 60;
inline constexpr std::int64_t kTrustedAddressSec = 30 * 24 * 3600;
// The most records one download page holds.
inline constexpr std::int64_t kMaxPageSize = 5000;

// Opens (creating) the data folder, its database and log, and sets up the routes.
dw::Result<std::unique_ptr<Service>> make_service(ServiceConfig config);
// Binds to 127.0.0.1 on port (0 picks a free one); returns the bound port.
dw::Result<int> bind_service(Service& service, int port);
// Serves until stop_service is called; false when listening failed.
bool serve(Service& service);
void stop_service(Service& service);

void log_line(Service& service, std::string_view level, std::string_view text);

// The contact the application's legal texts name when its build was given
// none: the account running it, at localhost.
std::string default_operator_contact();

// The checks the application's sign-in page makes, repeated here because the
// service must not trust them.
std::string normalise_email(std::string_view email);
bool is_valid_email(std::string_view email);
bool is_origin_allowed(const ServiceConfig& config, std::string_view origin);

}  // namespace dws

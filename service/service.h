// The HTTP side of the local web service: one route per endpoint the
// application calls, JSON in and out, bearer tokens for everything that
// belongs to an account, CORS answers for the application's pages.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "account_store.h"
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
};

// Failed sign-ins counted against one key (an account or a client address):
// after `free` failures in a row, each further one locks the key for a delay
// that doubles up to a ceiling.
struct SignInThrottle {
  struct Entry {
    int failures = 0;
    std::int64_t locked_until = 0;
    std::int64_t last_failure = 0;
  };
  std::mutex mu;
  std::unordered_map<std::string, Entry> entries;
};

struct Service {
  ServiceConfig config;
  std::unique_ptr<AccountDb> db;
  httplib::Server http;
  std::string base_url;  // where this service is reached, for avatar addresses
  std::mutex log_mu;
  std::FILE* log = nullptr;
  SignInThrottle sign_ins;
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
// long history into uploads of about 20 MB), a picture with its form, and
// every other route.
inline constexpr std::size_t kMaxSyncUploadBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxAvatarRequestBytes = kMaxAvatarBytes + 64 * 1024;
inline constexpr std::size_t kMaxSmallRequestBytes = 64 * 1024;
// Failed sign-ins: free ones per account and per client address, then locks
// of 1, 2, 4 ... seconds up to the ceiling; a success clears both counts.
inline constexpr int kFreeFailuresPerAccount = 5;
inline constexpr int kFreeFailuresPerAddress = 20;
inline constexpr std::int64_t kMaxSignInLockSec = 15 * 60;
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

// The checks the application's sign-in page makes, repeated here because the
// service must not trust them.
std::string normalise_email(std::string_view email);
bool is_valid_email(std::string_view email);
bool is_origin_allowed(const ServiceConfig& config, std::string_view origin);

}  // namespace dws

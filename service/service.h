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
};

struct Service {
  ServiceConfig config;
  std::unique_ptr<AccountDb> db;
  httplib::Server http;
  std::string base_url;  // where this service is reached, for avatar addresses
  std::mutex log_mu;
  std::FILE* log = nullptr;
  ~Service();
};

// How long an e-mail code lives, how soon another may be sent, how many wrong
// tries it survives, and how long a verified reset code allows a new password.
inline constexpr std::int64_t kCodeLifetimeSec = 600;
inline constexpr std::int64_t kResendWaitSec = 60;
inline constexpr int kMaxWrongCodes = 5;
inline constexpr std::int64_t kVerifiedResetSec = 600;
inline constexpr std::size_t kMaxAvatarBytes = 5 * 1024 * 1024;
inline constexpr std::size_t kMaxRequestBytes = 256 * 1024 * 1024;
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

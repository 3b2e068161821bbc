// dayweaver-service --port PORT --data DIR [--session-days DAYS] [--operator-contact ADDRESS] [--allow-origin ORIGIN]...
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "service.h"

namespace {

// The build's contact (scripts/build.sh gives the front end and this program
// the same one), else the account running the service, as the front end's
// build would name it.
std::string default_contact() {
  std::string built = DAYWEAVER_OPERATOR_CONTACT;
  return built.empty() ? dws::default_operator_contact() : built;
}

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: dayweaver-service [--port PORT] [--data DIR] [--session-days DAYS] [--operator-contact ADDRESS]\n"
               "                         [--allow-origin ORIGIN]...\n"
               "  --port PORT           loopback port to listen on (default %d; 0 picks a free one)\n"
               "  --data DIR            folder of the service's database and log\n"
               "                        (default: the user's data directory/dayweaver-service)\n"
               "  --session-days DAYS   days of non-use after which a session ends (default 30)\n"
               "  --operator-contact ADDRESS\n"
               "                        the contact the feedback page names (default %s,\n"
               "                        the one the application's build names)\n"
               "  --allow-origin ORIGIN another page origin allowed to call the service\n"
               "                        (%s and loopback http pages always are)\n",
               DAYWEAVER_SERVICE_PORT, default_contact().c_str(), DAYWEAVER_APP_ORIGIN);
}

std::filesystem::path default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "dayweaver-service";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "dayweaver-service";
}

}  // namespace

int main(int argc, char** argv) {
  // One allocator arena for all threads: the server's threads take turns on
  // requests, and with an arena each, every thread keeps a few megabytes of
  // each large upload it served even after the memory is handed back.
  mallopt(M_ARENA_MAX, 1);
  int port = DAYWEAVER_SERVICE_PORT;
  dws::ServiceConfig config;
  config.data_dir = default_data_dir();
  config.allowed_origins.push_back(DAYWEAVER_APP_ORIGIN);
  config.operator_contact = default_contact();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else if (arg == "--port" && has_value) {
      char* end = nullptr;
      long p = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || p < 0 || p > 65535) {
        std::fprintf(stderr, "dayweaver-service: --port needs a number from 0 to 65535, not \"%s\"\n", argv[i]);
        return 2;
      }
      port = static_cast<int>(p);
    } else if (arg == "--data" && has_value) {
      config.data_dir = argv[++i];
    } else if (arg == "--session-days" && has_value) {
      char* end = nullptr;
      long days = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || days < 1 || days > 3650) {
        std::fprintf(stderr, "dayweaver-service: --session-days needs a number from 1 to 3650, not \"%s\"\n", argv[i]);
        return 2;
      }
      config.session_idle_sec = static_cast<std::int64_t>(days) * 24 * 3600;
    } else if (arg == "--operator-contact" && has_value) {
      config.operator_contact = argv[++i];
      if (config.operator_contact.empty()) {
        std::fprintf(stderr, "dayweaver-service: --operator-contact needs an address\n");
        return 2;
      }
    } else if (arg == "--allow-origin" && has_value) {
      config.allowed_origins.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "dayweaver-service: unknown or incomplete argument \"%s\"\n", arg.c_str());
      usage(stderr);
      return 2;
    }
  }
  config.deliver_code = [](const std::string& email, const std::string& purpose, const std::string& code) {
    std::printf("verification code for %s (%s): %s\n", email.c_str(), purpose.c_str(), code.c_str());
    std::fflush(stdout);
  };

  // Signals are taken by one thread that stops the server, so every worker
  // thread of the server starts with them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto service = dws::make_service(std::move(config));
  if (!service.ok()) {
    std::fprintf(stderr, "dayweaver-service: %s\n", service.error().c_str());
    return 1;
  }
  auto& s = **service;
  auto bound = dws::bind_service(s, port);
  if (!bound.ok()) {
    std::fprintf(stderr, "dayweaver-service: %s\n", bound.error().c_str());
    return 1;
  }
  std::thread waiter([&s, signals] {
    int sig = 0;
    sigwait(&signals, &sig);
    dws::stop_service(s);
  });
  waiter.detach();

  std::string banner = fmt::format("dayweaver-service listening on {} (data in {})", s.base_url,
                                   s.config.data_dir.string());
  std::printf("%s\n", banner.c_str());
  std::fflush(stdout);
  dws::log_line(s, "info", banner);
  bool ok = dws::serve(s);
  dws::log_line(s, "info", "stopped");
  return ok ? 0 : 1;
}

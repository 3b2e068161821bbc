// The local web service under a year of history, run as its own process the
// way the application meets it: the first upload after sign-in (the whole
// year in bodies of at most 20 MiB, built from the feed commands as the front
// end builds them) and a full restore on a fresh session (every page of 5,000
// records downloaded, then imported into a fresh database).
//
// Memory is the service process's own: "peak_MB" its high-water mark from the
// kernel, "idle_MB" its resident size three seconds after the last upload.
// Pages: the time of page 1, of the last page, the median and slowest page
// (each the request and its answer), and the whole restore: the summary, the
// downloads, and the application's side (reading each page and importing it).
//
// DAYWEAVER_SERVICE_BIN names another service program to measure (an older
// build, for a before-and-after figure).
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "generated_history.h"
#include "core/json.h"
#include "database/restore.h"
#include "records/sync.h"

extern char** environ;

namespace {

using namespace dw;
using Clock = std::chrono::steady_clock;

// Upper bound on every upload body: 20 × 1024 × 1024 = 20,971,520 bytes. upload_year aborts rather
// than send a body past it.
constexpr std::size_t kBodyBytes = 20 * 1024 * 1024;
// Events asked for in each get_events_since read; a read that returns fewer than this ends the
// upload loop.
constexpr int kEventsPerRead = 5000;

std::filesystem::path data_dir() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return std::filesystem::path(dir ? dir : ".");
}

// An unset or empty variable falls back to the built-in default program.
std::string service_bin() {
  const char* bin = std::getenv("DAYWEAVER_SERVICE_BIN");
  return bin && *bin ? bin : DAYWEAVER_SERVICE_BIN_DEFAULT;
}

// The world is built once, on the first call. TZ is set before open_world so its local time is
// Asia/Shanghai, and because this goes into environ before any service is spawned, the service
// inherits the same zone.
bench::World& world() {
  static bench::World w = [] {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return bench::open_world(data_dir() / "service-year.db", 365, 2);
  }();
  return w;
}

// Blocks on the promise until the dispatcher's callback answers; the callback must fire exactly
// once. A failed call prints its text and aborts. An answer that is not JSON comes back as a JSON
// string.
Json call(const char* name, Json args = nullptr) {
  std::promise<std::pair<bool, std::string>> done;
  dispatch(*world().dispatcher, name, std::move(args),
           [&](bool ok, std::string text) { done.set_value({ok, std::move(text)}); });
  auto [ok, text] = done.get_future().get();
  if (!ok) {
    std::fprintf(stderr, "%s failed: %s\n", name, text.c_str());
    std::abort();
  }
  auto parsed = parse_json(text);
  return parsed.ok() ? *parsed : Json(text);
}

// The service program on a free port over a fresh data folder; its console
// gives the port and the e-mail codes.
class ServiceProcess {
 public:
  // The data folder is wiped first, so each run starts from an empty service. The child's stdout
  // is duplicated onto the pipe's write end and the read end is closed in the child. The parent
  // then closes its write end so that fgets reaches end of file once the child exits.
  explicit ServiceProcess(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string bin = service_bin(), data = dir.string();
    std::vector<char*> argv = {const_cast<char*>(bin.c_str()), const_cast<char*>("--port"),
                               const_cast<char*>("0"), const_cast<char*>("--data"),
                               const_cast<char*>(data.c_str()), nullptr};
    if (posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", bin.c_str());
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    console_ = ::fdopen(out[0], "r");
    const std::string marker = "listening on http://127.0.0.1:";
    std::string line = next_line();
    auto at = line.find(marker);
    if (at == std::string::npos) std::abort();
    port_ = std::atoi(line.c_str() + at + marker.size());
  }
  // SIGTERM and then waitpid, so the child is reaped before the pipe is closed. This also runs
  // when the benchmark returns early with an error.
  ~ServiceProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (console_) std::fclose(console_);
  }

  // Returns an empty string at end of file or on error. The text keeps its newline, and a line
  // longer than 1023 characters arrives in pieces.
  std::string next_line() {
    char buf[1024];
    if (!std::fgets(buf, sizeof buf, console_)) return {};
    return buf;
  }
  int port() const { return port_; }

  // Fields in /proc/<pid>/status are in kB and strtod skips the padding, so "VmRSS:   20480 kB"
  // gives 20.0. A missing key or an unreadable file gives 0.
  double status_mb(const char* key) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
      if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    }
    return 0;
  }

 private:
  pid_t pid_ = 0;
  std::FILE* console_ = nullptr;
  int port_ = 0;
};

// The Authorization header is sent only when a token is given. No answer or any status other than
// 200 aborts, after printing the first 200 characters of the body.
std::string post_json(httplib::Client& c, const std::string& path, const std::string& body,
                      const std::string& token = "") {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  auto res = c.Post(path.c_str(), h, body, "application/json");
  if (!res || res->status != 200) {
    std::fprintf(stderr, "POST %s: %d %s\n", path.c_str(), res ? res->status : 0,
                 res ? res->body.substr(0, 200).c_str() : "no answer");
    std::abort();
  }
  return res->body;
}

std::string get_text(httplib::Client& c, const std::string& path, const std::string& token) {
  auto res = c.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + token}});
  if (!res || res->status != 200) {
    std::fprintf(stderr, "GET %s: %d\n", path.c_str(), res ? res->status : 0);
    std::abort();
  }
  return res->body;
}

Json get_json(httplib::Client& c, const std::string& path, const std::string& token) {
  return *parse_json(get_text(c, path, token));
}

// Reads console lines until one starts with "verification code for <email>". The code is the six
// characters after the line's last space, so the trailing newline is left out. End of file before
// that line aborts.
std::string register_account(ServiceProcess& s, httplib::Client& c) {
  const std::string email = "year@example.org";
  post_json(c, "/api/verification/send", R"({"email":"year@example.org","type":"register"})");
  std::string code;
  while (code.empty()) {
    std::string line = s.next_line();
    if (line.empty()) std::abort();
    if (line.rfind("verification code for " + email, 0) == 0) code = line.substr(line.rfind(' ') + 1, 6);
  }
  Json reg = {{"email", email}, {"password", "year-password"}, {"name", "Year"}, {"verificationCode", code}};
  return (*parse_json(post_json(c, "/api/desktop/auth/register", to_compact(reg))))["token"];
}

// The year's first upload as the front end sends it: the first body carries
// every list, the events up to the body bound; the others the header and
// events. No body is larger than the bound.
std::int64_t upload_year(httplib::Client& c, const std::string& token, std::size_t& total_bytes,
                         double& service_s) {
  // This header goes into every body. The first body adds every list to it.
  Json header = {{"deviceId", "desktop-bench"}, {"deviceName", "Dayweaver Desktop (Linux x86_64)"},
                 {"platform", "linux"}};
  Json first = header;
  first["apps"] = Json::array();
  // Each application is sent without its iconData.
  for (auto app : call("get_all_apps")) {
    app.erase("iconData");
    first["apps"].push_back(std::move(app));
  }
  first["categories"] = call("get_all_categories");
  first["checkIns"] = call("get_all_check_ins");
  first["userAchievements"] = call("get_all_user_achievements");
  // A null since asks for the whole history.
  first["pointLogs"] = call("get_point_logs_since", {{"since", nullptr}});
  first["streaks"] = call("get_all_streaks");
  first["goals"] = call("get_all_goals");
  first["dailyAggs"] = call("get_daily_aggs_since", {{"since", nullptr}});
  first["heatmapHourly"] = call("get_heatmap_hourly_since", {{"since", nullptr}});
  first["rules"] = call("get_all_rules");
  first["shieldUsage"] = call("get_all_shield_usage");

  std::int64_t bodies = 0;
  // The first object is serialised and its closing brace dropped, so events can be appended as
  // text one by one without building a JSON array.
  std::string head = to_compact(first);
  head.pop_back();  // the closing brace
  std::string body = head + ",\"events\":[";
  bool empty = true;
  // Closes the events array and the object, then posts the body. The service's own stats.duration,
  // in milliseconds, is added to service_s. The body is then reset to the header alone.
  auto send = [&] {
    body += "]}";
    if (body.size() > kBodyBytes) std::abort();
    Json answer = *parse_json(post_json(c, "/api/sync", body, token));
    service_s += answer["stats"]["duration"].get<double>() / 1000.0;
    total_bytes += body.size();
    ++bodies;
    std::string h = to_compact(header);
    h.pop_back();
    body = h + ",\"events\":[";
    empty = true;
  };
  Json after = nullptr;
  for (;;) {
    Json args = {{"since", nullptr}, {"limit", kEventsPerRead}};
    if (!after.is_null()) args["afterId"] = after;
    Json read = call("get_events_since", args);
    for (const auto& e : read) {
      std::string text = to_compact(e);
      // Counts one comma, the event, and the closing "]}" before appending. A body at 20,971,000
      // bytes with a 600-byte event would reach 20,971,603, so it is sent first. The !empty guard
      // means an event larger than the bound goes alone into a body, and the check in send then
      // aborts.
      if (!empty && body.size() + 1 + text.size() + 2 > kBodyBytes) send();
      if (!empty) body += ',';
      body += text;
      empty = false;
    }
    // Paging continues after the last event's id; a short read is the last one.
    if (read.size() < static_cast<std::size_t>(kEventsPerRead)) break;
    after = read.back()["id"];
  }
  // The final body is always sent, even with no events, so the lists reach the service when the
  // history is empty.
  send();
  return bodies;
}

void BM_ServiceYear(benchmark::State& state) {
  // Built before the timed loop, so building the history is not measured and TZ is already in
  // place when the service starts.
  world();
  for (auto _ : state) {
    ServiceProcess service(data_dir() / "service-bench");
    httplib::Client c("127.0.0.1", service.port());
    c.set_read_timeout(600, 0);
    c.set_write_timeout(600, 0);
    std::string token = register_account(service, c);
    // Taken after registration, with the service up and one account made.
    const double start_mb = service.status_mb("VmRSS");

    // Resident size sampled through the upload, besides the kernel's mark.
    std::atomic<bool> uploading{true};
    // Written only by the sampler thread and read only after join.
    double sampled_peak = 0;
    std::thread sampler([&] {
      while (uploading) {
        sampled_peak = std::max(sampled_peak, service.status_mb("VmRSS"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    std::size_t bytes = 0;
    double service_upload_s = 0;
    auto t0 = Clock::now();
    const std::int64_t bodies = upload_year(c, token, bytes, service_upload_s);
    const double upload_s = std::chrono::duration<double>(Clock::now() - t0).count();
    uploading = false;
    sampler.join();
    // The kernel's high-water mark covers the service's whole life, registration included, not
    // only the upload.
    const double peak_mb = service.status_mb("VmHWM");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double idle_mb = service.status_mb("VmRSS");
    const double idle_anon_mb = service.status_mb("RssAnon");

    // A second machine signs in and restores.
    Json login = *parse_json(post_json(c, "/api/desktop/auth/login",
                                       R"({"email":"year@example.org","password":"year-password"})"));
    const std::string fresh = login["token"];
    auto s0 = Clock::now();
    Json summary = get_json(c, "/api/sync/download/summary", fresh);
    const double summary_s = std::chrono::duration<double>(Clock::now() - s0).count();
    // The summary's page estimate bounds the loop, and a page whose hasMore is false ends it
    // sooner.
    const std::int64_t pages = summary["estimatedPages"];
    auto target = data_dir() / "service-restore.db";
    // The database and its -wal and -shm files are removed so the import starts from an empty
    // database.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(target.string() + suffix);
    auto db = create_database(target);
    if (!db.ok()) std::abort();
    std::vector<double> page_s;
    double import_s = 0;
    std::int64_t restored_events = 0;
    for (std::int64_t p = 1; p <= pages; ++p) {
      auto g0 = Clock::now();
      std::string text = get_text(c, "/api/sync/download?page=" + std::to_string(p) + "&pageSize=5000", fresh);
      // Each page time covers the request and the whole answer, before any parsing.
      page_s.push_back(std::chrono::duration<double>(Clock::now() - g0).count());
      // The application's side: the page read, converted and imported.
      auto i0 = Clock::now();
      Json page = *parse_json(text);
      if (page.contains("events")) restored_events += static_cast<std::int64_t>(page["events"].size());
      const bool more = page.value("hasMore", false);
      page.erase("hasMore");
      auto data = read_restore_data(page);
      // Returning here destroys the service object, which stops the process.
      if (!data.ok()) return state.SkipWithError(data.error().c_str());
      auto imported = import_restore_data(**db, *data);
      if (!imported.ok()) return state.SkipWithError(imported.error().c_str());
      import_s += std::chrono::duration<double>(Clock::now() - i0).count();
      if (!more) break;
    }
    // The download total is the sum of the page times alone; parsing and import are counted in
    // import_s.
    double download_s = 0;
    for (double s : page_s) download_s += s;

    state.counters["bodies"] = static_cast<double>(bodies);
    state.counters["upload_MB"] = static_cast<double>(bytes) / (1024 * 1024);
    state.counters["upload_s"] = upload_s;
    state.counters["service_upload_s"] = service_upload_s;
    state.counters["start_MB"] = start_mb;
    state.counters["peak_MB"] = peak_mb;
    state.counters["sampled_peak_MB"] = sampled_peak;
    state.counters["idle_MB"] = idle_mb;
    state.counters["idle_anon_MB"] = idle_anon_mb;
    state.counters["pages"] = static_cast<double>(page_s.size());
    state.counters["restored_events"] = static_cast<double>(restored_events);
    state.counters["summary_s"] = summary_s;
    state.counters["page1_s"] = page_s.front();
    state.counters["page_last_s"] = page_s.back();
    state.counters["page_max_s"] = *std::max_element(page_s.begin(), page_s.end());
    std::vector<double> sorted = page_s;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this takes the upper middle value: with four pages it is sorted[2], the
    // third smallest.
    state.counters["page_median_s"] = sorted[sorted.size() / 2];
    state.counters["downloads_s"] = download_s;
    state.counters["import_s"] = import_s;
    // Login and database creation are not counted in the restore.
    state.counters["restore_s"] = summary_s + download_s + import_s;
  }
}
// One iteration, reported in seconds; every iteration spawns and stops its own service.
BENCHMARK(BM_ServiceYear)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// dayweaver-test-host: serves the built front end and the real command
// dispatcher over loopback HTTP, so browser tests drive the real commands on a
// temporary database with the scripted fake platform.
//
//   dayweaver-test-host [--db FILE] [--assets DIR] [--port N] [--answer-wait-ms N]
//
// Prints "DAYWEAVER_TEST_HOST url=http://127.0.0.1:PORT/ token=TOKEN" once it
// listens; a port already in use ends it with "cannot listen". A command
// that has not answered within --answer-wait-ms (default 60,000) is answered
// 504. Every request to /invoke and /test/* must carry
// "Authorization: Bearer TOKEN"; the token is random per run.
//
//   POST /invoke       {cmd, args}  -> {ok:true, result} | {ok:false, error}
//   GET  /test/events               -> [{event, payload}, ...] emitted since the last call
//   POST /test/fake    {window?: {handle, title, pid, exePath} | null, idle?, address?: {handle, text}}
//   GET  /asset/PATH                -> an application icon under the data directory
//   GET  anything else              -> a file of the assets directory (index.html for routes)
#include <httplib.h>
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "commands/dispatcher.h"
#include "lib/log.h"
#include "lib/startup.h"
#include "lib/tray.h"
#include "platform/fake/fake_platform.h"
#include "tracker/tracker_state.h"

namespace fs = std::filesystem;
using dw::Json;

namespace {

struct Options {
  fs::path db;
  fs::path assets;
  int port = 0;
  long answer_wait_ms = 60000;
};

std::string json_string(std::string_view s) {
  std::string out;
  dw::append_json_string(out, s);
  return out;
}

std::string random_token() {
  unsigned char bytes[24];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kAlphabet[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kAlphabet[b >> 4];
    out += kAlphabet[b & 15];
  }
  return out;
}

bool authorized(const httplib::Request& req, const std::string& token) {
  const std::string want = "Bearer " + token;
  const std::string got = req.get_header_value("Authorization");
  return got.size() == want.size() && sodium_memcmp(got.data(), want.data(), want.size()) == 0;
}

const char* content_type(const fs::path& p) {
  const std::string ext = p.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json" || ext == ".map") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".webp") return "image/webp";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".woff") return "font/woff";
  if (ext == ".ttf") return "font/ttf";
  return "application/octet-stream";
}

// The file `rel` names inside `root`, or nothing when it would leave the root
// (through "..", an absolute part or a link pointing outside) or is no file.
std::optional<fs::path> file_under(const fs::path& root, std::string_view rel) {
  if (rel.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path r(rel);
  for (const auto& part : r) {
    if (part == ".." || part.has_root_directory()) return std::nullopt;
  }
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path full = fs::weakly_canonical(base / r.relative_path(), ec);
  if (ec) return std::nullopt;
  auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (b != base.end()) return std::nullopt;
  if (!fs::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

bool serve_file(httplib::Response& res, const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  std::string body;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) body.append(buf, n);
  std::fclose(f);
  res.set_content(std::move(body), content_type(file));
  return true;
}

Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "missing value for %s\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--db") o.db = next();
    else if (a == "--assets") o.assets = next();
    else if (a == "--port") o.port = std::stoi(next());
    else if (a == "--answer-wait-ms") o.answer_wait_ms = std::stol(next());
    else {
      std::fprintf(stderr, "usage: dayweaver-test-host [--db FILE] [--assets DIR] [--port N] [--answer-wait-ms N]\n");
      std::exit(2);
    }
  }
  return o;
}

// The few shell module commands the front end uses, answered as the
// application's shell answers them.
std::optional<std::string> module_answer(std::string_view cmd) {
  if (cmd == "plugin:app|version") return json_string("0.1.72");
  if (cmd == "plugin:app|name") return json_string("Dayweaver");
  if (cmd == "plugin:notification|is_permission_granted") return "true";
  if (cmd == "plugin:notification|request_permission" || cmd == "plugin:notification|permission_state")
    return json_string("granted");
  if (cmd == "plugin:shell|open" || cmd == "plugin:notification|notify") return "null";
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt = parse_args(argc, argv);
  if (sodium_init() < 0) return 1;

  // Signals are taken by one waiting thread, so the server stops cleanly.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  dw::log::Filter filter;
  if (const char* text = std::getenv(dw::log::kFilterEnv)) {
    if (auto f = dw::log::parse_filter(text)) filter = *f;
  }
  (void)dw::log::init(dw::log::Config{fs::path(), filter, true});

  fs::path data_dir;
  if (opt.db.empty()) {
    char tmpl[] = "/tmp/dayweaver-test-host-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    data_dir = tmpl;
    opt.db = data_dir / "dayweaver.db";
  } else {
    data_dir = fs::absolute(opt.db).parent_path();
  }

  auto fake = dw::fake::make_fake_platform(data_dir / "autostart");
  auto state = dw::setup_app_state(dw::SetupOptions{data_dir, opt.db, fake.platform, "/usr/bin/dayweaver"});
  if (!state.ok()) {
    std::fprintf(stderr, "%s\n", state.error().c_str());
    return 1;
  }
  dw::mark_tray_menu_ready(*(*state)->tray);
  // A tracker that is not started: status and control commands answer as in
  // the application, and the fake platform has no windows to record.
  (*state)->tracker = dw::make_tracker(fake.platform, data_dir, (*state)->db, (*state)->clock);
  auto dispatcher = dw::make_dispatcher(*state, 4);
  const std::string token = random_token();

  httplib::Server server;
  // The HTTP library answers a browser's "br" with brotli at its slowest
  // quality: seconds for a day's timeline or the script bundle. Loopback needs
  // no compression, so the requests' encodings are dropped before routing (the
  // request object is the server's own, not const).
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_payload_max_length(64ull << 20);
  // Without it every other answer on a kept-alive connection waits for the
  // peer's delayed acknowledgement (about 40 ms).
  server.set_tcp_nodelay(true);
  // The library's default also sets SO_REUSEPORT, which lets a second host
  // bind a port this one already listens on; only SO_REUSEADDR is kept.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  server.Post("/invoke", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req, token)) {
      res.status = 401;
      res.set_content(R"({"ok":false,"error":"unauthorized"})", "application/json");
      return;
    }
    auto body = dw::parse_json(req.body);
    const Json* cmd = body.ok() && body->is_object() ? dw::find_member(*body, "cmd") : nullptr;
    if (cmd == nullptr || !cmd->is_string()) {
      res.status = 400;
      res.set_content(R"({"ok":false,"error":"expected {cmd, args}"})", "application/json");
      return;
    }
    const Json* args = dw::find_member(*body, "args");
    const std::string name = cmd->get<std::string>();
    // The reply owns the answer with this handler: a command that answers
    // after the handler has given up writes into a promise that still lives.
    auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto done = answer->get_future();
    if (auto fixed = module_answer(name)) {
      answer->set_value({true, *fixed});
    } else {
      dw::dispatch(*dispatcher, name, args != nullptr ? *args : Json::object(),
                   [answer](bool ok, std::string json) { answer->set_value({ok, std::move(json)}); });
    }
    if (done.wait_for(std::chrono::milliseconds(opt.answer_wait_ms)) != std::future_status::ready) {
      res.status = 504;
      res.set_content(R"({"ok":false,"error":"command did not answer"})", "application/json");
      return;
    }
    auto [ok, json] = done.get();
    res.set_content(ok ? R"({"ok":true,"result":)" + json + "}" : R"({"ok":false,"error":)" + json + "}",
                    "application/json");
  });

  server.Get("/test/events", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req, token)) {
      res.status = 401;
      return;
    }
    Json out = Json::array();
    for (auto& [event, payload] : fake.state->take_events()) {
      auto p = dw::parse_json(payload);
      out.push_back(Json{{"event", event}, {"payload", p.ok() ? *p : Json(payload)}});
    }
    res.set_content(dw::to_compact(out), "application/json");
  });

  server.Post("/test/fake", [&](const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req, token)) {
      res.status = 401;
      return;
    }
    auto body = dw::parse_json(req.body);
    if (!body.ok() || !body->is_object()) {
      res.status = 400;
      return;
    }
    if (const Json* w = dw::find_member(*body, "window")) {
      if (w->is_null()) {
        fake.state->set_window(std::nullopt);
      } else if (w->is_object()) {
        dw::platform::WindowSample s;
        s.handle = w->value("handle", std::uint64_t{1});
        s.title = w->value("title", std::string());
        s.pid = w->value("pid", std::uint32_t{0});
        s.exe_path = w->value("exePath", std::string());
        fake.state->set_window(s);
      }
    }
    if (const Json* idle = dw::find_member(*body, "idle"); idle != nullptr && idle->is_number_unsigned())
      fake.state->set_idle(idle->get<std::uint64_t>());
    if (const Json* a = dw::find_member(*body, "address"); a != nullptr && a->is_object())
      fake.state->set_address(a->value("handle", std::uint64_t{1}), a->value("text", std::string()));
    res.set_content("null", "application/json");
  });

  server.Get(R"(/asset/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
    fs::path icons = data_dir / "app_icons";
    std::error_code ec;
    fs::path wanted = fs::weakly_canonical(fs::path(req.matches[1].str()), ec);
    fs::path base = fs::weakly_canonical(icons, ec);
    std::string rel = wanted.lexically_relative(base).string();
    auto file = ec || rel.empty() || rel.rfind("..", 0) == 0 ? std::nullopt : file_under(icons, rel);
    if (!file || !serve_file(res, *file)) res.status = 404;
  });

  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    if (opt.assets.empty()) {
      res.status = 404;
      return;
    }
    std::string rel = req.path.size() > 1 ? req.path.substr(1) : "index.html";
    auto file = file_under(opt.assets, rel);
    // Routes of the single-page application get the page itself.
    if (!file && fs::path(rel).extension().empty()) file = file_under(opt.assets, "index.html");
    if (!file || !serve_file(res, *file)) res.status = 404;
  });

  const int port = opt.port > 0 ? (server.bind_to_port("127.0.0.1", opt.port) ? opt.port : -1)
                                : server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("DAYWEAVER_TEST_HOST url=http://127.0.0.1:%d/ token=%s\n", port, token.c_str());
  std::fflush(stdout);

  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.stop();
  });
  server.listen_after_bind();
  // listen ended on its own: wake the stopper so it can be joined.
  ::kill(::getpid(), SIGTERM);
  stopper.join();
  dispatcher.reset();
  return 0;
}

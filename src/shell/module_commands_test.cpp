/*
 * Drives run_module_command through a fixture whose host fakes the save dialog, which answers with
 * dialog_answer, and the browser, which records each address or fails while browser is false. run
 * gathers the reply into an Answer and counts how many times it was called. The tests cover
 * writing only the path the save dialog returned, the answer to each command, cutting long
 * addresses in errors, and listener lifetime. They also cover updater commands, which answer from
 * their own thread; there a promise is used and a local HTTP server serves the release.
 */
#include "shell/module_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>

#include "shell/update_test_util.h"

namespace dw::shell {
namespace {
namespace fs = std::filesystem;

// count lets each test check that the reply was called exactly once.
struct Answer {
  int count = 0;
  bool ok = false;
  Json payload;
};

class ModuleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named per process and wiped first, so leftovers from an earlier run cannot
    // affect the test.
    dir = fs::temp_directory_path() / ("dw-mod-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    host.save_dialog = [this](const Json&, std::function<void(std::optional<std::string>)> done) {
      // done is called before save_dialog returns, so the dialog's answer is already in the Answer
      // when run returns.
      done(dialog_answer);
    };
    host.open_url = [this](const std::string& url) -> Status {
      // While browser is false the host fails with this text, which a later test expects word for
      // word after the quoted address.
      if (!browser) return err("No application is registered as handling this file");
      opened.push_back(url);
      return {};
    };
  }
  void TearDown() override { fs::remove_all(dir); }
  Answer run(std::string_view cmd, Json args) {
    Answer a;
    // a is captured by reference, which only works for commands that answer before returning.
    // Updater commands use the promise-based answer below instead.
    run_module_command(ctx, state, host, cmd, args, [&a](bool ok, Json payload) {
      ++a.count;
      a.ok = ok;
      a.payload = std::move(payload);
    });
    return a;
  }
  Context ctx = build_context();
  ModuleState state;
  ModuleHost host;
  std::optional<std::string> dialog_answer;
  std::vector<std::string> opened;
  bool browser = true;
  fs::path dir;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(ModuleCommands, WritesOnlyTheFileTheSaveDialogReturned) {
  const std::string picked = (dir / "export.csv").string();
  const std::string other = (dir / "other.txt").string();

  // Before any dialog has admitted the path, the write is refused and no file is created.
  auto refused = run("plugin:fs|write_text_file", {{"path", picked}, {"contents", "a,b\n"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.payload, "forbidden path: " + picked);
  EXPECT_FALSE(fs::exists(picked));

  dialog_answer = picked;
  auto chosen = run("plugin:dialog|save", {{"options", {{"defaultPath", "export.csv"}}}});
  EXPECT_TRUE(chosen.ok);
  EXPECT_EQ(chosen.payload, picked);

  // Non-ASCII contents must come back byte for byte.
  auto written = run("plugin:fs|write_text_file", {{"path", picked}, {"contents", "日期,秒\n"}});
  EXPECT_TRUE(written.ok) << written.payload;
  EXPECT_EQ(slurp(picked), "日期,秒\n");
  // The same directory, another name, or a climbing spelling of another file: refused.
  EXPECT_FALSE(run("plugin:fs|write_text_file", {{"path", other}, {"contents", "x"}}).ok);
  // This spelling resolves to other.txt in the same directory, and it is still refused because
  // only the exact file that was picked is admitted.
  EXPECT_FALSE(
      run("plugin:fs|write_text_file", {{"path", (dir / "x" / ".." / "other.txt").string()}, {"contents", "x"}}).ok);
  EXPECT_FALSE(fs::exists(other));

  // A cancelled dialog answers null and admits nothing.
  dialog_answer.reset();
  // Args without "options" still reach the dialog, with empty options.
  auto cancelled = run("plugin:dialog|save", Json::object());
  EXPECT_TRUE(cancelled.ok);
  EXPECT_TRUE(cancelled.payload.is_null());
}

TEST_F(ModuleCommands, AnswersOnceWithResultOrText) {
  struct Case {
    const char* cmd;
    Json args;
    bool ok;
    Json payload;
  } cases[] = {
      {"plugin:app|version", Json::object(), true, "0.1.72"},
      {"plugin:app|name", Json::object(), true, "Dayweaver"},
      {"plugin:notification|is_permission_granted", Json::object(), true, true},
      {"plugin:notification|request_permission", Json::object(), true, "granted"},
      {"plugin:event|listen", {{"event", "navigate"}, {"handler", 3}}, true, 3},
      {"plugin:event|listen", {{"event", "navigate"}}, false,
       "invalid args `handler` for command `plugin:event|listen`"},
      {"plugin:event|unlisten", {{"event", "navigate"}, {"eventId", 3}}, true, nullptr},
      {"plugin:shell|open", {{"path", "https://dayweaver.app/privacy"}}, true, nullptr},
      {"plugin:shell|open", {{"path", "https://evil.com"}}, false, "Not allowed to open url https://evil.com"},
      {"plugin:fs|write_text_file", {{"path", 5}}, false,
       "invalid args `path` for command `plugin:fs|write_text_file`"},
      {"plugin:window|title", Json::object(), false, "Command plugin:window|title not found"},
  };
  // SCOPED_TRACE labels every failure with the command of its case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    auto a = run(c.cmd, c.args);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.payload, c.payload);
  }
  // Only the allowed address reached the browser; the refused one never did.
  EXPECT_EQ(opened, std::vector<std::string>{"https://dayweaver.app/privacy"});
}

// Nothing opened is never an answer of success; the address is quoted cut,
// however long the page made it.
TEST_F(ModuleCommands, OpeningAnAddressSaysWhenNoBrowserTookIt) {
  browser = false;
  auto none = run("plugin:shell|open", {{"path", "https://dayweaver.app/docs"}});
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.payload,
            "failed to open https://dayweaver.app/docs: No application is registered as handling this file");
  // A 1 MiB tail shows that the error message stays short however long the address is.
  const std::string tail(1 << 20, 'a');
  // The three addresses are a long allowed one, a long refused one, and one of 22 + 8200 = 8222
  // characters. Each must fail with a message under 300 characters that contains its first 100
  // characters followed by an ellipsis.
  for (const std::string& url :
       {"https://dayweaver.app/" + tail, "https://evil.com/" + tail, "https://dayweaver.app/" + tail.substr(0, 8200)}) {
    auto a = run("plugin:shell|open", {{"path", url}});
    EXPECT_FALSE(a.ok);
    const std::string text = a.payload.get<std::string>();
    EXPECT_LT(text.size(), 300u) << text.substr(0, 120);
    EXPECT_NE(text.find(url.substr(0, 100) + "…"), std::string::npos) << text.substr(0, 120);
  }
  EXPECT_TRUE(opened.empty());
  browser = true;
  // The 22-character prefix plus 8170 'a' characters makes exactly 8192, the longest address that
  // is still opened.
  const std::string longest = "https://dayweaver.app/" + std::string(8192 - 22, 'a');
  EXPECT_TRUE(run("plugin:shell|open", {{"path", longest}}).ok);
  EXPECT_EQ(opened, std::vector<std::string>{longest});
}

TEST_F(ModuleCommands, ListenersFollowThePage) {
  (void)run("plugin:event|listen", {{"event", "navigate"}, {"handler", 1}});
  (void)run("plugin:event|listen", {{"event", "navigate"}, {"handler", 2}});
  (void)run("plugin:event|unlisten", {{"event", "navigate"}, {"eventId", 1}});
  EXPECT_TRUE(state.has_listener("navigate"));
  (void)run("plugin:event|unlisten", {{"event", "navigate"}, {"eventId", 2}});
  // Removing handler 2 after handler 1 leaves no handler, so the event is no longer listened to.
  EXPECT_FALSE(state.has_listener("navigate"));
  (void)run("plugin:event|listen", {{"event", "navigate"}, {"handler", 4}});
  // The page load clears handler 4 without any unlisten.
  state.page_loaded();
  EXPECT_FALSE(state.has_listener("navigate"));
}

TEST_F(ModuleCommands, UpdaterCommandsAnswerFromAThreadOfTheirOwn) {
  // Without an updater, the updater names answer "not found" at once, so the synchronous run works
  // here.
  EXPECT_EQ(run("plugin:updater|check", Json::object()).payload, "Command plugin:updater|check not found");

  UpdaterSettings settings;
  settings.endpoints = {"http://127.0.0.1:1/latest.json"};  // nothing listens there
  settings.current_version = "0.1.72";
  // The short connect timeout keeps the network failure quick.
  settings.manifest.connect_timeout_sec = 2;
  host.updater = std::make_shared<Updater>(settings);
  // The reply comes from another thread, so a promise carries it. The counter ignores any second
  // call, which would otherwise set the promise twice; both are shared_ptrs because the detached
  // thread may outlive this lambda.
  auto answer = [this](std::string_view cmd, Json args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto count = std::make_shared<std::atomic<int>>(0);
    run_module_command(ctx, state, host, cmd, args, [promise, count](bool ok, Json payload) {
      if (++*count == 1) promise->set_value(Answer{1, ok, std::move(payload)});
    });
    auto future = promise->get_future();
    // A thread that never answers fails the test after 20 seconds instead of hanging it.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  };
  auto check = answer("plugin:updater|check", Json::object());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.payload["code"], update_error::kNetwork) << check.payload;
  EXPECT_EQ(check.payload["message"].get<std::string>().rfind("cannot fetch the release manifest from http://127.0.0.1:1/", 0), 0u)
      << check.payload;
  // Without a successful check nothing is offered, so download_and_install is refused with
  // "not_offered".
  auto install = answer("plugin:updater|download_and_install", {{"version", "0.1.73"}});
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(install.payload, (Json{{"code", "not_offered"}, {"message", "no update was offered: check for updates first"}}));

  // An installed copy offered a release whose signature is no signature: the
  // page hears the download on "updater://download", then the refusal.
  testing_util::UpdateServer server;
  const std::string package(100000, 'p');
  // The manifest offers 0.1.73 with a signature value that is not a minisign signature.
  server.http().Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":"0.1.73","url":")" + server.url("/p.tar.gz") + R"(","signature":"bm90IGEgc2lnbmF0dXJl"})",
                    "application/json");
  });
  server.http().Get("/p.tar.gz", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(package, "application/gzip");
  });
  // This builds an installed layout, a versions/0.1.72 directory with a current symlink to it, for
  // the updater to install into.
  fs::create_directories(dir / "versions" / "0.1.72" / "bin");
  fs::create_directory_symlink("versions/0.1.72", dir / "current");
  settings.endpoints = {server.url("/latest.json")};
  settings.executable = dir / "versions" / "0.1.72" / "bin" / "dayweaver";
  settings.pubkey = testing_util::some_release_key();
  host.updater = std::make_shared<Updater>(settings);
  std::mutex mu;
  std::vector<std::string> heard;
  // emit is called from the updater's thread, so the list of heard events is guarded by mu.
  host.emit = [&](const std::string& event, const std::string& payload) {
    std::lock_guard lock(mu);
    auto parsed = parse_json(payload);
    // Each entry is the event name followed by the payload's "event" field, or "?" when the field
    // is absent.
    heard.push_back(event + " " + (parsed.ok() ? parsed->value("event", "?") : "not JSON"));
  };
  // The check must succeed first, so that 0.1.73 is offered to the download.
  EXPECT_EQ(answer("plugin:updater|check", Json::object()).payload["version"], "0.1.73");
  auto refused = answer("plugin:updater|download_and_install", {{"version", "0.1.73"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.payload,
            (Json{{"code", "signature"}, {"message", "the update signature is not a minisign signature"}}));
  std::lock_guard lock(mu);
  // The download runs to the end, with Started, at least one Progress and then Finished, before
  // the signature refusal is answered.
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard.front(), "updater://download Started");
  EXPECT_EQ(heard[1], "updater://download Progress");
  EXPECT_EQ(heard.back(), "updater://download Finished");
  // Only the 0.1.72 directory remains under versions, and no ".download-" entry is left in the
  // directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "versions"), fs::directory_iterator()), 1)
      << "nothing of a refused package is unpacked";
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string().rfind(".download-", 0), 0u);
}

// The release to take is a text naming it: anything else is an argument
// error (answered at once, not from the module's thread), and a long text is
// never repeated whole.
TEST_F(ModuleCommands, UpdaterVersionArgument) {
  UpdaterSettings settings;
  settings.endpoints = {"http://127.0.0.1:1/latest.json"};
  settings.current_version = "0.1.72";
  host.updater = std::make_shared<Updater>(settings);
  struct Case {
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"version", 123}}, "invalid args `version` for command `plugin:updater|download`: invalid type: integer `123`, "
                           "expected a string"},
      {{{"version", nullptr}}, "invalid args `version` for command `plugin:updater|download`: invalid type: null, "
                               "expected a string"},
      {Json::object(), "invalid args `version` for command `plugin:updater|download`: command plugin:updater|download "
                       "missing required key version"},
  };
  for (const auto& c : cases) {
    // Argument errors are answered before any thread starts, so the synchronous run helper is
    // enough here.
    Answer a = run("plugin:updater|download", c.args);
    EXPECT_EQ(a.count, 1) << c.args;
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(a.payload, c.error) << c.args;
  }
  // An array value is named "sequence" in the type error.
  Answer typed = run("plugin:updater|download_and_install", {{"version", Json::array({"0.1.73"})}});
  EXPECT_EQ(typed.payload, std::string("invalid args `version` for command `plugin:updater|download_and_install`: invalid type: "
                           "sequence, expected a string"));

  // A text too long to be a version: the module refuses it, quoting it cut.
  auto promise = std::make_shared<std::promise<Answer>>();
  // A 1 MiB string has the right type, so it reaches the module's thread and is answered through
  // the promise.
  run_module_command(ctx, state, host, "plugin:updater|download", {{"version", std::string(1 << 20, '7')}},
                     [promise](bool ok, Json payload) { promise->set_value(Answer{1, ok, std::move(payload)}); });
  auto future = promise->get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  Answer huge = future.get();
  EXPECT_FALSE(huge.ok);
  EXPECT_EQ(huge.payload["code"], "not_offered");
  // The whole payload, including the echoed version, stays under 300 bytes.
  EXPECT_LT(huge.payload.dump().size(), 300u) << huge.payload.dump().substr(0, 300);
}

}  // namespace
}  // namespace dw::shell

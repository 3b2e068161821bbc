/*
 * Exercises the logger end to end: filter parsing, log-directory choice, creating and hardening
 * the log folder, file output and rollover, and the standard-error fallback. Each test that
 * touches the logger builds its own TempDir, whose destructor shuts the logger down before
 * deleting the folder. Later tests therefore start from an inactive logger. Some tests change
 * TMPDIR or DAYWEAVER_LOG and restore them before returning.
 */
#include "lib/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dw::log {
namespace {
namespace fs = std::filesystem;

// A fresh unique folder under /tmp made by mkdtemp, which replaces the XXXXXX in the template in
// place.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/dwlogXXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    // Shutting down first closes the open log file so no later write lands in the removed folder.
    shutdown();
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LogFilter, ParsesLevelsAndTargetDirectives) {
  struct Case {
    const char* text;
    const char* target;
    std::optional<Level> want;  // nullopt: the text is refused
  };
  const Case cases[] = {
      {"info", "dayweaver_lib", Level::Info},
      {"DEBUG", "dayweaver_lib::tracker", Level::Debug},
      {"off", "dayweaver_lib", Level::Off},
      {"warn,dayweaver_lib::tracker=debug", "dayweaver_lib::tracker", Level::Debug},
      {"warn,dayweaver_lib::tracker=debug", "dayweaver_lib", Level::Warn},
      {"warn,dayweaver_lib::tracker=debug", "dayweaver_lib::trackers", Level::Warn},
      {"dayweaver_lib=error,dayweaver_lib::database=trace", "dayweaver_lib::database", Level::Trace},
      {"dayweaver_lib=error,dayweaver_lib::database=trace", "dayweaver_lib::commands", Level::Error},
      {"dayweaver_lib=error", "other", Level::Info},
      {"", "x", std::nullopt},
      {"loud", "x", std::nullopt},
      {"a=b", "x", std::nullopt},
      {"=info", "x", std::nullopt},
  };
  // Refused texts must yield no filter; accepted ones are checked through level_for on the given
  // target, e.g. "warn,dayweaver_lib::tracker=debug" gives Warn for "dayweaver_lib::trackers"
  // because the character after the prefix is not "::".
  for (const auto& c : cases) {
    auto f = parse_filter(c.text);
    if (!c.want) {
      EXPECT_FALSE(f.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(f.has_value()) << c.text;
    EXPECT_EQ(f->level_for(c.target), *c.want) << c.text << " / " << c.target;
  }
}

TEST(LogDir, FollowsHomeElsePerUserTemporaryFolder) {
  EXPECT_EQ(log_dir_for("/home/ann"), fs::path("/home/ann/Library/Logs/dayweaver"));
  EXPECT_EQ(log_dir_for(""), fs::path("Library/Logs/dayweaver"));
  std::string suffix = "dayweaver-logs-" + std::to_string(::getuid());
  EXPECT_EQ(log_dir_for(nullptr).filename(), suffix);
  // A HOME that is not valid UTF-8 is treated like an unset HOME and falls back to the per-user
  // temporary folder.
  EXPECT_EQ(log_dir_for("/home/\xff").filename(), suffix);
}

// Two copies with one home and two data folders run side by side: each keeps
// its run records and log with its own data, the usual one in the home's log
// folder, also when its folder is named through a link or with a slash more.
TEST(LogDir, ACopyWithAnotherDataFolderKeepsItsOwn) {
  TempDir tmp;
  const fs::path usual = tmp.path / ".local/share/com.dayweaver.desktop";
  const fs::path other = tmp.path / "other/com.dayweaver.desktop";
  fs::create_directories(usual);
  fs::create_directories(other);
  fs::create_directory_symlink(tmp.path / ".local/share", tmp.path / "share-link");
  const std::string home = tmp.path.string();
  const fs::path home_logs = tmp.path / "Library/Logs/dayweaver";
  const std::pair<fs::path, fs::path> cases[] = {
      {usual, home_logs},
      {usual.string() + "/", home_logs},
      {tmp.path / "share-link/com.dayweaver.desktop", home_logs},
      {tmp.path / ".local/share/com.dayweaver.desktop/../com.dayweaver.desktop", home_logs},
      {other, other / "logs"},
      {fs::path(), home_logs},
  };
  for (const auto& [data, want] : cases) EXPECT_EQ(run_log_dir(home.c_str(), data, usual), want) << data;
  // When the usual folder is unknown, any data folder, even a distinct one, logs to the home's
  // folder.
  EXPECT_EQ(run_log_dir(home.c_str(), other, fs::path()), home_logs) << "no usual folder known";
  // A usual folder not made yet is compared by its name.
  fs::remove_all(usual);
  // With the folder removed, equivalent() fails and the match comes from the lexical comparison
  // alone.
  EXPECT_EQ(run_log_dir(home.c_str(), usual, usual), home_logs);
}

TEST(LogDir, FallbackIsOwnerOnlyAndRefusesALink) {
  TempDir tmp;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.path.c_str(), 1);
  fs::path dir = log_dir_for(nullptr);
  ASSERT_EQ(dir.parent_path(), tmp.path);

  ASSERT_TRUE(prepare_log_dir(dir).ok());
  struct stat st {};
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A directory left group-readable is tightened again.
  ::chmod(dir.c_str(), 0755);
  ASSERT_TRUE(prepare_log_dir(dir).ok());
  ::lstat(dir.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Someone planted a link where our directory goes: refuse it.
  fs::remove(dir);
  fs::create_directory(tmp.path / "victim");
  fs::create_directory_symlink(tmp.path / "victim", dir);
  // The leaf is now a link, so lstat reports no directory and both prepare_log_dir and init refuse
  // it.
  EXPECT_FALSE(prepare_log_dir(dir).ok());
  EXPECT_FALSE(init(Config{dir, Filter{}}).ok());
  // Proves init created and renamed nothing inside the link's target.
  EXPECT_TRUE(fs::is_empty(tmp.path / "victim"));

  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
}

TEST(LogDir, CreatesMissingParentsUnderHome) {
  TempDir tmp;
  fs::path dir = log_dir_for(tmp.path.c_str());
  ASSERT_TRUE(prepare_log_dir(dir).ok());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(prepare_log_dir(dir).ok());  // again: already there
}

TEST(Logger, WritesFilteredLinesAndKeepsThePreviousRun) {
  TempDir tmp;
  // to_stderr is false here, so only the file is checked; the second init moves this run's file to
  // dayweaver.log.1.
  ASSERT_TRUE(init(Config{tmp.path, *parse_filter("info"), false}).ok());
  info(kApp, "first run");
  debug(kApp, "hidden");
  ASSERT_TRUE(init(Config{tmp.path, *parse_filter("warn,dayweaver_lib::tracker=debug"), false}).ok());
  info(kApp, "not at warn");
  warn(kApp, "second run");
  debug(kTracker, "[trace] tick");
  write(Level::Error, "", "no target");

  // The debug line of the first run is filtered out by "info", so only one line reaches the old
  // file.
  EXPECT_EQ(slurp(tmp.path / "dayweaver.log.1"), "INFO [dayweaver_lib] first run\n");
  EXPECT_EQ(slurp(tmp.path / "dayweaver.log"),
            "WARN [dayweaver_lib] second run\n"
            "DEBUG [dayweaver_lib::tracker] [trace] tick\n"
            "ERROR [<unnamed>] no target\n");
}

TEST(Logger, RollsOverKeepingOneOldFile) {
  TempDir tmp;
  // Fields in order: directory, default Info filter, no standard error, roll size of 100 bytes.
  Config c{tmp.path, Filter{}, false, 100};
  ASSERT_TRUE(init(c).ok());
  std::string msg(40, 'a');  // 61 bytes a line
  for (int i = 0; i < 5; ++i) info(kApp, msg + std::to_string(i));
  EXPECT_EQ(slurp(tmp.path / "dayweaver.log"), "INFO [dayweaver_lib] " + msg + "4\n");
  EXPECT_EQ(slurp(tmp.path / "dayweaver.log.1"), "INFO [dayweaver_lib] " + msg + "3\n");
  EXPECT_FALSE(fs::exists(tmp.path / "dayweaver.log.2"));
}

TEST(Logger, OffWritesNothing) {
  TempDir tmp;
  ASSERT_TRUE(init(Config{tmp.path, *parse_filter("off"), false}).ok());
  error(kApp, "[PANIC] nothing");
  // init already created the empty file; an Off filter stops even error lines.
  EXPECT_EQ(slurp(tmp.path / "dayweaver.log"), "");
}

TEST(Logger, FallsBackToStandardErrorWhenTheFileCannotOpen) {
  TempDir tmp;
  ::setenv(kFilterEnv, "not a text!", 1);
  testing::internal::CaptureStderr();
  // The filter text is invalid, so Info applies; the missing directory makes init fail, which
  // prints the failure prefix and then logs to standard error only.
  init_from_env(tmp.path / "missing");
  info(kApp, "still logged");
  debug(kApp, "not at info");
  std::string out = testing::internal::GetCapturedStderr();
  ::unsetenv(kFilterEnv);
  // The failure line must come first, at offset 0 of the captured output.
  EXPECT_EQ(out.rfind("日志初始化失败: ", 0), 0u) << out;
  EXPECT_NE(out.find("\nINFO [dayweaver_lib] still logged\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("not at info"), std::string::npos);
}

}  // namespace
}  // namespace dw::log

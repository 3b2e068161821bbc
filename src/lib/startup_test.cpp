/*
 * Tests the start-up helpers: exact matching of the --minimized argument, owner-only permissions
 * on the data folder and database, the version in the start-up line, the permission log line, and
 * the mending of application texts that are not UTF-8. The setup tests run setup_app_state in
 * folders under the system temp directory, named with the process id, and remove those folders
 * afterwards.
 */
#include "lib/startup.h"

#include "database/schema.h"
#include "database/sync_feeds.h"
#include "lib/log.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace dw {
namespace {

// The cases cover the flag's position, argv[0] itself, and near misses that differ by suffix,
// case, dash count or a leading space.
TEST(Startup, MinimizedFlagIsTheExactWholeArgument) {
  const std::pair<std::vector<const char*>, bool> cases[] = {
      {{"dayweaver"}, false},
      {{"dayweaver", "--minimized"}, true},
      {{"dayweaver", "--x", "--minimized", "--y"}, true},
      {{"--minimized"}, true},
      {{"dayweaver", "--minimized=1"}, false},
      {{"dayweaver", "--Minimized"}, false},
      {{"dayweaver", "-minimized"}, false},
      {{"dayweaver", " --minimized"}, false},
  };
  for (const auto& [args, want] : cases)
    EXPECT_EQ(has_minimized_flag(static_cast<int>(args.size()), args.data()), want) << args.back();
}

// The data folder is the owner's alone, also when an older run made it open.
TEST(Startup, DataFolderIsOwnerOnly) {
  namespace fs = std::filesystem;
  auto base = fs::temp_directory_path() / ("dw-setup-" + std::to_string(::getpid()));
  fs::remove_all(base);
  // With a mask of 022, new folders would be 0755 and files 0644, so the 0700 and 0600 checks
  // cannot pass on the mask alone.
  const mode_t old_mask = ::umask(022);
  // Runs once for a fresh folder and once for a folder made beforehand with mode 0755.
  for (bool existed : {false, true}) {
    SetupOptions options;
    options.data_dir = base / (existed ? "old" : "new") / "com.dayweaver.desktop";
    if (existed) {
      fs::create_directories(options.data_dir);
      fs::permissions(options.data_dir, fs::perms(0755));
    }
    auto state = setup_app_state(options);
    ASSERT_TRUE(state.ok()) << state.error();
    struct stat st {};
    ASSERT_EQ(::stat(options.data_dir.c_str(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << options.data_dir;
    ASSERT_EQ(::stat((options.data_dir / "dayweaver.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  ::umask(old_mask);
  fs::remove_all(base);
}

TEST(Startup, StartupLineNamesTheRunningVersion) {
  for (const char* version : {"0.1.72", "0.1.73", "2.0.0"})
    EXPECT_NE(startup_line("/tmp/logs", false, version).find(std::string(" build_ts=") + version), std::string::npos);
}

// The permission line tells this desktop's state, and starting changes none
// of it (the accessibility support is turned on by the user's "Authorize" only).
TEST(Startup, PermissionLineIsTheDesktopsState) {
  namespace fs = std::filesystem;
  auto base = fs::temp_directory_path() / ("dw-perm-" + std::to_string(::getpid()));
  fs::remove_all(base);
  // A fake platform: X11 window access, address reading off, and an enable callback that counts
  // its calls.
  auto p = std::make_shared<platform::Platform>();
  int enables = 0;
  p->window.access = [] { return platform::WindowAccess::X11; };
  p->address.access = [] { return platform::AddressAccess::Off; };
  p->address.enable = [&] {
    ++enables;
    return platform::AddressAccess::EnabledNow;
  };
  log::Capture capture(log::Level::Info);
  SetupOptions options;
  options.data_dir = base / "com.dayweaver.desktop";
  options.platform = p;
  ASSERT_TRUE(setup_app_state(options).ok());
  bool found = false;
  for (const auto& line : capture.lines())
    if (line.find("权限状态: ") != std::string::npos) {
      found = true;
      // X11 access shows as accessibility=true, and Off address access as address_reading=false
      // with reason accessibility_off.
      EXPECT_NE(line.find("accessibility=true address_reading=false reason=accessibility_off"), std::string::npos) << line;
    }
  EXPECT_TRUE(found);
  // Zero calls means setup only read the address state and never tried to enable it.
  EXPECT_EQ(enables, 0);
  fs::remove_all(base);
}

// Application rows that an earlier version stored with bytes that are not
// UTF-8, in any one of the columns taken from the desktop, are listed again
// once the application has started.
TEST(Startup, MendsApplicationTextsStoredByEarlierVersions) {
  namespace fs = std::filesystem;
  auto base = fs::temp_directory_path() / ("dw-mend-" + std::to_string(::getpid()));
  fs::remove_all(base);
  SetupOptions options;
  options.data_dir = base / "com.dayweaver.desktop";
  fs::create_directories(options.data_dir);
  const char* columns[] = {"process_name", "display_name", "icon_path", "exe_path",
                           "bundle_id",    "bundle_path",  "desktop_id"};
  {
    auto db = create_database(options.data_dir / "dayweaver.db");
    ASSERT_TRUE(db.ok()) << db.error();
    auto g = (*db)->lock();
    for (const char* column : columns) {
      // "/opt/café" in Latin-1, in this column alone.
      const std::string sql = std::string("INSERT INTO apps (app_id, process_name, display_name) VALUES ('") + column +
                              "', 'p', 'P'); UPDATE apps SET " + column +
                              " = CAST(X'2F6F70742F636166E9' AS TEXT) WHERE app_id = '" + column + "'";
      ASSERT_TRUE(g->exec(sql).ok()) << sql;
    }
    ASSERT_TRUE(g->exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('sound', 'sound', 'Sound')").ok());
  }
  {
    // Reopening before setup shows that each raw row stays out of get_all_apps, leaving only
    // "sound".
    auto db = create_database(options.data_dir / "dayweaver.db");
    ASSERT_TRUE(db.ok()) << db.error();
    auto listed = get_all_apps(**db);
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 1u) << "each raw column alone keeps its row out of the list";
  }

  // After setup_app_state does the mending, all eight rows are listed.
  auto state = setup_app_state(options);
  ASSERT_TRUE(state.ok()) << state.error();
  auto listed = get_all_apps(*(*state)->db);
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->size(), 8u);
  const std::string mended = "/opt/caf\xEF\xBF\xBD";
  for (const AppInfo& a : *listed) {
    if (a.app_id == "sound") continue;
    const std::optional<std::string> values[] = {a.process_name, a.display_name, a.icon_path, a.exe_path,
                                                  a.bundle_id,    a.bundle_path,  a.desktop_id};
    for (std::size_t c = 0; c < std::size(columns); ++c) {
      // Only the column a row is named after is compared; its other columns keep the inserted
      // plain values.
      if (a.app_id == columns[c]) {
        EXPECT_EQ(values[c], mended) << a.app_id;
      }
    }
  }
  // Releases the AppState, and the database it holds, before the folder is removed.
  state->reset();
  fs::remove_all(base);
}

}  // namespace
}  // namespace dw

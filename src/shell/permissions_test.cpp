/*
 * Tests check_invoke against a table of invokes, each naming a command, a window label, whether
 * the page is local and whether it must be admitted; every refusal must carry the exact ACL
 * message. A second test checks granted_commands: 127 entries in strictly increasing key order,
 * and a scope on plugin:shell|open only.
 */
#include "shell/permissions.h"

#include <gtest/gtest.h>

namespace dw::shell {
namespace {

TEST(Permissions, AdmitsAndRefuses) {
  // One invoke and its expected verdict; `local` stands for a page served by the application's own
  // scheme.
  struct Case {
    const char* cmd;
    const char* window;
    bool local;
    bool admitted;
  } cases[] = {
      // Application commands need no grant, but only from the application's pages.
      {"get_daily_summary", "main", true, true},
      {"log_frontend", "main", true, true},
      {"get_daily_summary", "main", false, false},
      // Granted module commands.
      {"plugin:app|version", "main", true, true},
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|unlisten", "main", true, true},
      {"plugin:shell|open", "main", true, true},
      {"plugin:dialog|save", "main", true, true},
      {"plugin:fs|write_text_file", "main", true, true},
      {"plugin:notification|request_permission", "main", true, true},
      {"plugin:process|restart", "main", true, true},
      {"plugin:window|title", "main", true, true},
      {"plugin:global-shortcut|register", "main", true, true},
      // Not granted: changing the window, writing other files, running programs.
      {"plugin:window|close", "main", true, false},
      {"plugin:window|destroy", "main", true, false},
      {"plugin:window|hide", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:fs|write_file", "main", true, false},
      {"plugin:fs|remove", "main", true, false},
      {"plugin:shell|execute", "main", true, false},
      {"plugin:shell|spawn", "main", true, false},
      {"plugin:global-shortcut|unregister_all", "main", true, false},
      {"plugin:unknown|thing", "main", true, false},
      {"plugin:app|version", "other", true, false},
      {"plugin:app|version", "main", false, false},
  };
  for (const auto& c : cases) {
    // Names the failing row in any failure message, since all rows share one loop.
    SCOPED_TRACE(std::string(c.cmd) + " " + c.window + (c.local ? " local" : " remote"));
    Status s = check_invoke(c.cmd, c.window, c.local);
    EXPECT_EQ(s.ok(), c.admitted);
    if (!s.ok()) {
      // The message is built from the command alone; the window and origin do not appear in it.
      EXPECT_EQ(s.error(), std::string("Command ") + c.cmd + " not allowed by ACL");
    }
  }
}

TEST(Permissions, TableIsSortedWithOneScopedCommand) {
  const auto& grants = granted_commands();
  // Pins the table size, so any grant added or removed must also be accounted for here.
  EXPECT_EQ(grants.size(), 127u);
  int scoped = 0;
  for (std::size_t i = 0; i < grants.size(); ++i) {
    if (i) {
      // Strictly less, so the keys are sorted with no duplicates.
      EXPECT_LT(grants[i - 1].key, grants[i].key);
    }
    if (grants[i].scope) {
      ++scoped;
      EXPECT_EQ(grants[i].key, "plugin:shell|open");
    }
  }
  EXPECT_EQ(scoped, 1);
}

}  // namespace
}  // namespace dw::shell

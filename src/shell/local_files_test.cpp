/*
 * Tests the asset-path resolution against a small tree in the temporary folder, and tests the URL
 * check against the application's configured pattern. Each table row states whether its request
 * must be admitted. Each refusal must carry the expected message text.
 */
#include "shell/local_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app_config.h"

namespace dw::shell {
namespace {
namespace fs = std::filesystem;

class LocalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps separate runs from sharing a tree, and anything left under that name is
    // removed first.
    root = fs::temp_directory_path() / ("dw-local-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "app_icons");
    // This sibling's name starts with the icon folder's name, so it checks that containment
    // compares whole components, not string prefixes.
    fs::create_directories(root / "app_icons_evil");
    std::ofstream(root / "app_icons" / "code.png") << "png";
    std::ofstream(root / "app_icons" / "a b#.png") << "png";
    std::ofstream(root / "app_icons_evil" / "x.png") << "png";
    std::ofstream(root / "dayweaver.db") << "db";
    // link.png lies inside the folder but points to the database outside it. inside-link.png lies
    // outside but points to an icon inside.
    fs::create_symlink(root / "dayweaver.db", root / "app_icons" / "link.png");
    fs::create_symlink(root / "app_icons" / "code.png", root / "inside-link.png");
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(LocalFiles, ServesOnlyRealFilesInsideTheIconFolder) {
  const fs::path icons = root / "app_icons";
  struct Case {
    std::string request;
    bool admitted;
  } cases[] = {
      {(icons / "code.png").string(), true},
      {percent_encode_path((icons / "a b#.png").string()), true},
      // What convertFileSrc sends: the whole path encoded, slashes included.
      {"/" + std::string("%2F") + percent_encode_path((icons / "code.png").string()).substr(1), true},
      // A link out of the folder resolves to the database.
      {(icons / "link.png").string(), false},
      // A link from outside that resolves inside is served: the real path counts.
      {(root / "inside-link.png").string(), true},
      {(icons / ".." / "dayweaver.db").string(), false},
      {percent_encode_path((icons / ".." / "dayweaver.db").string()), false},
      {(root / "app_icons_evil" / "x.png").string(), false},
      {icons.string(), false},
      {(icons / "missing.png").string(), false},
      {"/etc/passwd", false},
      {"", false},
  };
  // SCOPED_TRACE makes a failure name its request. The request that encodes its first slash as %2F
  // decodes to a path that starts with two slashes, and that path still resolves to the icon.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto r = resolve_local_file(icons, c.request);
    EXPECT_EQ(r.ok(), c.admitted);
    if (!r.ok()) {
      // The refusal is the fixed prefix followed by the decoded request, so only its start is
      // compared.
      EXPECT_EQ(r.error().rfind("asset protocol not configured to allow the path: ", 0), 0u);
    }
  }
}

TEST(OpenUrl, FollowsTheConfiguredPattern) {
  // The pattern comes from the build configuration, so these cases follow it. The table expects
  // the exact lowercase host and one subdomain level, with http allowed only for localhost on any
  // port.
  const std::string pattern = config::app_config().shell_open_pattern;
  struct Case {
    const char* url;
    bool admitted;
  } cases[] = {
      {"https://dayweaver.app", true},
      {"https://dayweaver.app/legal/privacy", true},
      {"https://www.dayweaver.app/terms", true},
      {"https://my-docs2.dayweaver.app", true},
      {"http://localhost", true},
      {"http://localhost:1420/x?y=1", true},
      {"https://a.b.dayweaver.app", false},
      {"https://WWW.dayweaver.app", false},
      {"https://dayweaver.app.evil.com", false},
      {"https://evil.com/dayweaver.app", false},
      {"http://dayweaver.app", false},
      {"http://127.0.0.2:18760", false},
      {"http://localhost.evil.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Status s = check_open_url(c.url, pattern);
    EXPECT_EQ(s.ok(), c.admitted);
    if (!s.ok()) {
      // For these short addresses the refusal must be the fixed prefix followed by the address
      // exactly as given.
      EXPECT_EQ(s.error(), std::string("Not allowed to open url ") + c.url);
    }
  }
  // The configured web service's pages (docs, feedback) open too.
  EXPECT_TRUE(check_open_url(config::app_config().web_service_url + "/docs", pattern).ok());
}

}  // namespace
}  // namespace dw::shell

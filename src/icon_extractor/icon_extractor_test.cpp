/*
 * Tests the icon file name mapping, and tests extract_app_icon against a fake IconFacility that
 * counts its calls and remembers the file it was asked for. Each test writes into its own
 * temporary folder. The tests cover reuse of an existing file, how alpha is kept or made opaque,
 * and each path that gives no result.
 */
#include "icon_extractor/icon_extractor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "icon_extractor/png_file.h"

namespace dw::icon_extractor {
namespace {

namespace fs = std::filesystem;

// Builds w*h pixels of red r, green 20, blue 30 and alpha a; solid(4, 4, 200, 128) gives 64 bytes.
platform::Bitmap solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t a) {
  platform::Bitmap b{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) b.rgba.insert(b.rgba.end(), {r, 20, 30, a});
  return b;
}

struct TempDir {
  fs::path path;
  TempDir() {
    // The process id and the object's address keep the folders of concurrent processes and of
    // separate TempDir objects apart; any leftover folder of the same name is removed first.
    path = fs::temp_directory_path() / fs::path("dw-icons-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(IconFileName, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"code", "code.png"},
      {"my editor", "my_editor.png"},
      {"tool.exe", "tool_exe.png"},
      {"a/b\\c", "a_b_c.png"},
      {"微信", "微信.png"},
      {"日本語-app_1", "日本語-app_1.png"},
      {"Ünïcode", "Ünïcode.png"},
      {"emoji😀x", "emoji_x.png"},
  };
  // The emoji is not a letter or number, so it becomes '_', while the accented and CJK letters
  // stay.
  for (const auto& [id, want] : cases) EXPECT_EQ(icon_file_name(id), want) << id;
}

struct FakeIcons {
  int calls = 0;
  std::optional<platform::Bitmap> bitmap;
  std::string last_file;
  platform::IconFacility facility() {
    // The lambda captures this, so the FakeIcons must outlive the returned facility; it returns
    // the bitmap as set at call time, so changing bitmap between calls changes the answer.
    return platform::IconFacility{[this](const std::string& file, const std::string&) {
      ++calls;
      last_file = file;
      return bitmap;
    }};
  }
};

TEST(ExtractAppIcon, WritesPngOnceAndReusesTheFile) {
  TempDir dir;
  FakeIcons icons;
  icons.bitmap = solid(4, 4, 200, 128);
  auto path = extract_app_icon(icons.facility(), "my app", "my app", dir.path, std::string("/usr/bin/my-app"));
  ASSERT_TRUE(path);
  EXPECT_EQ(fs::path(*path), dir.path / "app_icons" / "my_app.png");
  EXPECT_EQ(icons.last_file, "/usr/bin/my-app");
  auto back = read_png(*path);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->width, 4u);
  EXPECT_EQ(back->rgba, icons.bitmap->rgba);

  // The second call sees a different bitmap and exe path, yet it returns the existing file, the
  // platform is not asked again and the first pixel keeps red 200.
  icons.bitmap = solid(4, 4, 1, 255);
  EXPECT_EQ(extract_app_icon(icons.facility(), "my app", "my app", dir.path, std::string("/x")), path);
  EXPECT_EQ(icons.calls, 1);
  EXPECT_EQ(read_png(*path)->rgba[0], 200);  // untouched
}

TEST(ExtractAppIcon, BitmapsAsTheyCome) {
  struct Case {
    const char* name;
    platform::Bitmap in;
    std::uint8_t want_alpha;
  };
  platform::Bitmap mask_only = solid(2, 4, 255, 255);  // a classic monochrome icon: twice as tall as wide
  const Case cases[] = {
      {"colour", solid(3, 3, 10, 77), 77},
      {"mask_only", mask_only, 255},
      {"no_alpha", solid(3, 3, 10, 0), 255},
  };
  for (const auto& c : cases) {
    TempDir dir;
    FakeIcons icons;
    icons.bitmap = c.in;
    // The case name serves as both app id and process name, and the exe path is fixed, so only the
    // bitmap varies.
    auto path = extract_app_icon(icons.facility(), c.name, c.name, dir.path, std::string("/bin/x"));
    ASSERT_TRUE(path) << c.name;
    auto back = read_png(*path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->width, c.in.width) << c.name;
    EXPECT_EQ(back->height, c.in.height) << c.name;
    EXPECT_EQ(back->rgba[3], c.want_alpha) << c.name;
    EXPECT_EQ(back->rgba[0], c.in.rgba[0]) << c.name;
  }
}

TEST(ExtractAppIcon, NothingWithoutAPathOrAnIcon) {
  TempDir dir;
  FakeIcons icons;
  icons.bitmap = solid(2, 2, 1, 1);
  // A bare process name is no path.
  EXPECT_EQ(extract_app_icon(icons.facility(), "tool", "tool", dir.path, std::nullopt), std::nullopt);
  // The bare name returns before the platform is asked, so calls stays 0.
  EXPECT_EQ(icons.calls, 0);
  // A process name that is a path is used as one.
  EXPECT_TRUE(extract_app_icon(icons.facility(), "tool2", "/opt/tool2", dir.path, std::nullopt));
  EXPECT_EQ(icons.last_file, "/opt/tool2");
  // The platform has no icon.
  icons.bitmap.reset();
  EXPECT_EQ(extract_app_icon(icons.facility(), "other", "other", dir.path, std::string("/bin/other")), std::nullopt);
  // No file is left behind when the platform has no icon.
  EXPECT_FALSE(fs::exists(dir.path / "app_icons" / "other.png"));
  // The folder cannot be created (a file is in the way).
  TempDir blocked;
  // A regular file named app_icons makes create_directories fail, the one failure that returns
  // without a log line.
  std::ofstream(blocked.path / "app_icons") << "x";
  icons.bitmap = solid(2, 2, 1, 1);
  EXPECT_EQ(extract_app_icon(icons.facility(), "x", "x", blocked.path, std::string("/bin/x")), std::nullopt);
}

}  // namespace
}  // namespace dw::icon_extractor

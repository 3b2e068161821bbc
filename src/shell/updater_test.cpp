/*
 * Tests the shell's self-update path: semantic version order, reading a release manifest and
 * deciding whether it offers something newer, vetting update addresses, downloading with size caps
 * and progress events, and installing a release archive beside the running one by switching a
 * link. The Install fixture builds an installed copy under a fresh folder, with versions/0.1.72
 * and a relative current link, and packs release archives with tar. UpdaterFlow adds a loopback
 * server and a minisign key, so that check() and then download_and_install() run against signed
 * packages. Table cases reset the installed copy first, and a failing case must leave the running
 * release, its link and its folder as they were.
 */
#include "shell/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app_config.h"
#include "shell/update_test_util.h"

namespace dw::shell {
namespace {
namespace fs = std::filesystem;
using namespace testing_util;

TEST(SemVer, Ordering) {
  // Each version ranks below the next (semantic version precedence).
  const std::vector<std::string> ascending = {
      "0.1.9",        "0.1.72",       "0.1.73-alpha", "0.1.73-alpha.1", "0.1.73-alpha.beta", "0.1.73-beta",
      "0.1.73-beta.2", "0.1.73-beta.11", "0.1.73-rc.1", "0.1.73",        "0.1.100",           "0.2.0",
      "1.0.0"};
  // Each adjacent pair is compared both ways, so the order must be strict and antisymmetric. For
  // example, 0.1.73-rc.1 must rank below 0.1.73, and beta.2 below beta.11 because numeric
  // identifiers compare as numbers.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = parse_semver(ascending[i]);
    auto b = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(a.ok() && b.ok()) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(compare_semver(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_semver(*b, *a), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata after '+' takes no part in precedence, so the two versions compare equal.
  EXPECT_EQ(compare_semver(*parse_semver("0.1.73+build.5"), *parse_semver("0.1.73")), 0);
  // Per these cases, parsing refuses an empty text, too few or too many core parts, a leading 'v',
  // leading zeros, a non-numeric core part, and an empty pre-release or build suffix.
  for (const char* bad : {"", "0.1", "0.1.72.1", "v0.1.73", "01.1.1", "0.1.73-", "0.1.73-01", "0.1.x", "0.1.73+"})
    EXPECT_FALSE(parse_semver(bad).ok()) << bad;
}

TEST(Manifest, Forms) {
  struct Case {
    const char* name;
    const char* text;
    // The Case table is read in two modes: a non-null url means the manifest must be accepted with
    // that package address, even an empty one. A null url means it must be refused with an error
    // containing `error`.
    const char* url;    // expected package address; nullptr: refused
    const char* error;  // part of the refusal
  };
  // These cases show how the package is chosen. A matching entry under "platforms" wins. With no
  // match, a complete top-level url and signature pair is used. With neither, the manifest is
  // still accepted with an empty url. A url without a signature is refused as "no package".
  const std::vector<Case> cases = {
      {"platforms map",
       R"({"version":"0.1.73","notes":"n","pub_date":"2026-12-14T10:00:00Z","platforms":{"linux-x86_64":{"url":"https://h/a.tar.gz","signature":"c2ln"},"windows-x86_64":{"url":"https://h/w.exe","signature":"eA=="}}})",
       "https://h/a.tar.gz", nullptr},
      {"top-level url", R"({"version":"0.1.73","url":"https://h/t.tar.gz","signature":"c2ln"})", "https://h/t.tar.gz",
       nullptr},
      {"other platforms only, top-level pair",
       R"({"version":"0.1.73","url":"https://h/t.tar.gz","signature":"c2ln","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"eA=="}}})",
       "https://h/t.tar.gz", nullptr},
      {"no package for us", R"({"version":"0.1.73","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"eA=="}}})",
       "", nullptr},
      {"no signature", R"({"version":"0.1.73","url":"https://h/t.tar.gz"})", nullptr, "no package"},
      {"no version", R"({"url":"https://h/t.tar.gz","signature":"c2ln"})", nullptr, "no \"version\""},
      {"version not a text", R"({"version":73,"url":"https://h/t","signature":"c2ln"})", nullptr, "not a text"},
      {"version not semantic", R"({"version":"latest","url":"https://h/t","signature":"c2ln"})", nullptr,
       "not a semantic version"},
      {"entry not an object", R"({"version":"0.1.73","platforms":{"linux-x86_64":"https://h/t"}})", nullptr,
       "not an object"},
      {"bad JSON", R"({"version":"0.1.73",)", nullptr, "not valid JSON"},
      {"not an object", R"(["0.1.73"])", nullptr, "not a JSON object"},
  };
  for (const auto& c : cases) {
    auto r = read_manifest(c.text, "linux-x86_64");
    if (c.url) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
      EXPECT_EQ(r->url, c.url) << c.name;
      EXPECT_EQ(r->version, "0.1.73") << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(Manifest, OnlyANewerVersionIsOffered) {
  // The helper builds a manifest with a top-level package for the given version. It dereferences
  // unchecked, which is fine because every version passed in is well formed.
  auto release = [](const std::string& v) {
    return *read_manifest(R"({"version":")" + v + R"(","notes":"Faster.","pub_date":"2026-12-14T10:00:00Z",)"
                          R"("url":"https://h/t","signature":"c2ln"})", "linux-x86_64");
  };
  // A null answer means "no update". An equal version, an older one, and a pre-release of the
  // current version (0.1.72-rc.1 ranks below 0.1.72) all give null.
  for (const char* not_newer : {"0.1.71", "0.1.72", "0.1.72-rc.1", "0.0.999"})
    EXPECT_TRUE(update_answer(release(not_newer), "0.1.72")->is_null()) << not_newer;
  // As text, "0.1.100" sorts before "0.1.72" because '1' < '7'. Numerically 100 > 72, so this must
  // be offered.
  auto newer = update_answer(release("0.1.100"), "0.1.72");  // not text order
  ASSERT_TRUE(newer.ok());
  // Nothing for this platform: only a failure when the release is newer.
  auto other = *read_manifest(R"({"version":"0.1.73","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"eA=="}}})",
                              "linux-x86_64");
  EXPECT_TRUE(update_answer(other, "0.1.73")->is_null());
  auto missing = update_answer(other, "0.1.72");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "the release manifest has no package for linux-x86_64");
  // The answer object carries the fields listed below. "rawJson" echoes the manifest itself, so
  // fields such as notes stay reachable.
  const Json& n = *newer;
  EXPECT_EQ(n["available"], true);
  EXPECT_EQ(n["currentVersion"], "0.1.72");
  EXPECT_EQ(n["version"], "0.1.100");
  EXPECT_EQ(n["date"], "2026-12-14T10:00:00Z");
  EXPECT_EQ(n["body"], "Faster.");
  EXPECT_EQ(n["rawJson"]["notes"], "Faster.");
}

TEST(UpdateUrl, HttpsOrLoopbackHttp) {
  // Plain http is accepted only for loopback hosts (127.x, localhost, [::1]), and the scheme is
  // matched without regard to case. https is accepted for any host.
  for (const char* ok : {"https://download.example/latest.json", "http://127.0.0.1:18760/latest.json",
                         "http://localhost/latest.json", "http://[::1]:80/x", "HTTP://127.0.0.2/x"})
    EXPECT_TRUE(check_update_url(ok).ok()) << ok;
  // Refused are http to other hosts, a loopback-looking prefix on another domain, userinfo that
  // hides the real host, other schemes, and https with no host.
  for (const char* bad : {"http://example.com/latest.json", "http://127.0.0.1.example.com/x", "ftp://127.0.0.1/x",
                          "file:///etc/passwd", "http://user@127.0.0.1@evil.example/x", "http://10.0.0.1/x", "https://"})
    EXPECT_FALSE(check_update_url(bad).ok()) << bad;
}

// ---- transfers and install, against a loopback server -------------------------------

std::string events_text(const std::vector<DownloadEvent>& events) {
  // Consecutive Progress events are summed into one "Progress(n)" token written before the next
  // non-progress event. This keeps the expected text independent of chunk sizes: three 100000-byte
  // chunks and six 50000-byte ones both read Progress(300000).
  std::string out;
  std::uint64_t progress = 0;
  for (const auto& e : events) {
    if (e.kind == DownloadEvent::Progress) {
      progress += e.chunk_length;
      continue;
    }
    if (progress) out += "Progress(" + std::to_string(progress) + ") ";
    progress = 0;
    out += download_event_json(e) + " ";
  }
  return out;
}

TEST(Download, EventsAndLimits) {
  const std::string body(300000, 'p');
  UpdateServer server;
  // The "sized" route sends a Content-Length, so the Started event should report 300000.
  server.http().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/gzip");
  });
  server.http().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    // Without a Content-Length, the download sees no announced size, so Started carries a null
    // contentLength and the cap can only be enforced while bytes arrive.
    res.set_chunked_content_provider("application/gzip", [&](size_t offset, httplib::DataSink& sink) {
      if (offset >= body.size()) {
        sink.done();
        return true;
      }
      // The body is sent in slices of at most 50000 bytes; the provider is called again with the
      // advanced offset until it signals done.
      sink.write(body.data() + offset, std::min<size_t>(50000, body.size() - offset));
      return true;
    });
  });
  server.http().Get("/short", [&](const httplib::Request&, httplib::Response& res) {
    // Announces the whole body, then breaks off halfway.
    res.set_content_provider(body.size(), "application/gzip", [&](size_t offset, size_t, httplib::DataSink& sink) {
      // The route writes the first half on the first call. Returning false on the next call aborts
      // the response, so the client gets fewer bytes than the announced 300000.
      if (offset >= body.size() / 2) return false;
      sink.write(body.data(), body.size() / 2);
      return true;
    });
  });
  server.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });

  const fs::path dir = fresh_dir("dw-download");
  const fs::path file = dir / "package";
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t max;
    const char* events;  // expected events; nullptr: refused
    const char* error;
    const char* code = nullptr;
  };
  const std::vector<Case> cases = {
      {"with Content-Length", "/sized", 1 << 20,
       R"({"event":"Started","data":{"contentLength":300000}} Progress(300000) {"event":"Finished"} )", nullptr},
      {"without Content-Length", "/chunked", 1 << 20,
       R"({"event":"Started","data":{"contentLength":null}} Progress(300000) {"event":"Finished"} )", nullptr},
      {"announced size over the cap", "/sized", 1000, nullptr, "larger than 1000 bytes", update_error::kBroken},
      {"streamed size over the cap", "/chunked", 100000, nullptr, "larger than 100000 bytes", update_error::kBroken},
      {"partial body", "/short", 1 << 20, nullptr, "cannot download", update_error::kNetwork},
      {"server error", "/missing", 1 << 20, nullptr, "404", update_error::kNetwork},
  };
  for (const auto& c : cases) {
    std::vector<DownloadEvent> events;
    // Only the byte cap differs between cases; the other limits come from package_limits().
    TransferLimits limits = package_limits();
    limits.max_bytes = c.max;
    // Every event is captured, including Progress, so events_text can rebuild the sequence.
    Status s = download_file(server.url(c.path), file, limits, [&](const DownloadEvent& e) { events.push_back(e); });
    if (c.events) {
      ASSERT_TRUE(s.ok()) << c.name << ": " << s.error();
      EXPECT_EQ(events_text(events), c.events) << c.name;
      EXPECT_EQ(read_file(file), body) << c.name;
    } else {
      ASSERT_FALSE(s.ok()) << c.name;
      EXPECT_NE(s.error().find(c.error), std::string::npos) << c.name << ": " << s.error();
      EXPECT_EQ(s.error_code(), c.code) << c.name;
      // A failed download must delete its partial output, not just report the failure.
      EXPECT_FALSE(fs::exists(file)) << c.name << ": a failed download is left behind";
    }
    // The file is removed after each case, so the exists check in the next failing case is not
    // fooled by an earlier success.
    fs::remove(file);
  }
  fs::remove_all(dir);
}

TEST(Download, ManifestAnswers) {
  UpdateServer server;
  // A 204 reply means "nothing published": the fetch succeeds with an empty optional rather than
  // failing.
  server.http().Get("/none", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.http().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    // 2 << 20 is 2 MiB of spaces, which this test expects to exceed the manifest cap, so the error
    // says "larger than".
    res.set_content(std::string(2 << 20, ' '), "application/json");
  });
  server.http().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  auto none = fetch_manifest(server.url("/none"), manifest_limits());
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());
  auto huge = fetch_manifest(server.url("/huge"), manifest_limits());
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error().find("larger than"), std::string::npos) << huge.error();
  auto gone = fetch_manifest(server.url("/gone"), manifest_limits());
  ASSERT_FALSE(gone.ok());
  EXPECT_NE(gone.error().find("500"), std::string::npos) << gone.error();
  // Port 1 on loopback normally has no listener. The connect timeout is cut to 2 s so the case
  // ends quickly even if the connection attempt hangs instead of being refused.
  TransferLimits quick = manifest_limits();
  quick.connect_timeout_sec = 2;
  auto closed = fetch_manifest("http://127.0.0.1:1/latest.json", quick);
  ASSERT_FALSE(closed.ok());
  EXPECT_NE(closed.error().find("cannot fetch the release manifest"), std::string::npos) << closed.error();
}

// What bin/dayweaver of a release tree is.
struct Program {
  // `text` is written verbatim as bin/dayweaver. `executable` chooses between owner_all and
  // owner_read permissions.
  std::string text;
  bool executable = true;
};
// A program that answers --version with v (and does nothing else).
Program answering(const std::string& v) { return {"#!/bin/sh\necho " + v + "\n"}; }
// The header of an executable for another processor than this one's: the
// kernel refuses to run it here.
Program foreign_elf() {
  // Only enough of a 64-byte header is filled for the kernel to treat the file as an executable
  // and check its processor type.
  std::string h(64, '\0');
  h.replace(0, 7, "\x7f" "ELF\x02\x01\x01");
  h[16] = 2;  // an executable
  // The machine code of the other architecture is picked, so the file never matches this
  // processor.
  const unsigned machine = update_platform_key() == "linux-aarch64" ? 62 : 183;  // x86-64 : AArch64
  // The 16-bit machine value is stored low byte first in bytes 18 and 19. For example, 183 gives
  // h[18]=183 and h[19]=0.
  h[18] = static_cast<char>(machine & 0xff);
  h[19] = static_cast<char>(machine >> 8);
  h[20] = 1;
  return {h};
}

// An installed copy at <dir>/app running 0.1.72, and release trees to pack.
class Install : public ::testing::Test {
 protected:
  // Every test gets its own folder and a freshly reset installed copy. TearDown removes the whole
  // folder, packed archives included.
  void SetUp() override {
    dir = fresh_dir("dw-install");
    reset();
  }
  void TearDown() override { fs::remove_all(dir); }

  // The installed copy as it was before any update.
  void reset() {
    // reset() touches only root. Trees and archives packed earlier in dir survive, which lets
    // table cases pack all their archives before the loop.
    root = dir / "app";
    fs::remove_all(root);
    fs::create_directories(root / "versions");
    make_tree(root / "versions" / "0.1.72", "0.1.72", answering("0.1.72"));
    // The link target is relative ("versions/0.1.72"), and current() compares this exact text, so
    // installs are expected to write relative targets too.
    fs::create_directory_symlink("versions/0.1.72", root / "current");
  }

  // With no program, the tree still gets an empty bin folder and a VERSION file, but no
  // bin/dayweaver.
  static void make_tree(const fs::path& at, const std::string& version, const std::optional<Program>& program) {
    fs::create_directories(at / "bin");
    write_file(at / "VERSION", version + "\n");
    if (!program) return;
    write_file(at / "bin" / "dayweaver", program->text);
    fs::permissions(at / "bin" / "dayweaver", program->executable ? fs::perms::owner_all : fs::perms::owner_read);
  }
  // A release archive of a tree whose VERSION says `inside`; its program
  // answers `inside` unless told otherwise.
  fs::path pack(const std::string& inside, std::optional<Program> program = Program{"default"}) {
    // The text "default" acts as a marker for "answer with `inside`". Passing std::nullopt packs
    // no program at all.
    if (program && program->text == "default") program = answering(inside);
    // The counter makes each tree and archive name unique, so packing the same version twice in
    // one test never reuses a folder.
    const std::string name = inside + "-" + std::to_string(++packed_);
    const fs::path tree = dir / ("tree-" + name);
    make_tree(tree, inside, program);
    const fs::path archive = dir / ("release-" + name + ".tar.gz");
    // Packing with -C tree and "." puts VERSION and bin/ at the archive root.
    sh("tar -czf '" + archive.string() + "' -C '" + tree.string() + "' .");
    return archive;
  }
  // On failure, the error is recorded and an empty layout is returned, so a test keeps going and
  // reports its later checks too.
  InstallLayout layout() {
    auto l = find_install_layout(root / "current" / "bin" / "dayweaver");
    EXPECT_TRUE(l.ok()) << l.error();
    return l.ok() ? *l : InstallLayout{};
  }
  std::string current() { return fs::read_symlink(root / "current").string(); }
  std::vector<std::string> folders() {
    std::vector<std::string> out;
    // Directory order is unspecified, so the names are sorted before comparing.
    for (const auto& e : fs::directory_iterator(root / "versions")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The running release is as it was: current, its folder alone, its program.
  void expect_untouched(const std::string& name) {
    EXPECT_EQ(current(), "versions/0.1.72") << name;
    EXPECT_EQ(folders(), (std::vector<std::string>{"0.1.72"})) << name;
    EXPECT_EQ(read_file(root / "versions" / "0.1.72" / "bin" / "dayweaver"), answering("0.1.72").text) << name;
  }

  fs::path dir, root;
  int packed_ = 0;
};

TEST_F(Install, SwitchesTheLinkAndKeepsThePreviousRelease) {
  InstallLayout l = layout();
  // `running` is the resolved folder of the running release, not the current link itself.
  EXPECT_EQ(l.running, fs::canonical(root / "versions" / "0.1.72"));
  // The archive is installed into versions/0.1.73 and current is switched to it. versions/0.1.72
  // is kept.
  ASSERT_TRUE(install_package(l, pack("0.1.73"), "0.1.73").ok());
  EXPECT_EQ(current(), "versions/0.1.73");
  EXPECT_EQ(folders(), (std::vector<std::string>{"0.1.72", "0.1.73"}));
  EXPECT_EQ(installed_executable(l), root / "current" / "bin" / "dayweaver");
  EXPECT_EQ(read_file(root / "current" / "bin" / "dayweaver"), "#!/bin/sh\necho 0.1.73\n");

  // The old release still runs it (it removes nothing of the new one)...
  remove_previous_versions(l);
  EXPECT_EQ(folders(), (std::vector<std::string>{"0.1.72", "0.1.73"}));
  // ...and the new one, once started, clears the old one away.
  remove_previous_versions(layout());
  EXPECT_EQ(folders(), (std::vector<std::string>{"0.1.73"}));
}

TEST_F(Install, FailuresLeaveTheRunningReleaseInPlace) {
  write_file(dir / "garbage.tar.gz", "not an archive");
  struct Case {
    const char* name;
    fs::path package;
    std::string version;
    const char* error;
    const char* code;
    // The default 20 s lets the --version run finish on a busy machine; only the hanging case
    // below uses a short limit.
    std::chrono::milliseconds timeout = std::chrono::seconds(20);  // the machine may be busy
  };
  // Each case pairs an error text with a code. The codes separate a version mismatch (kVersion), a
  // broken package (kBroken) and a bad manifest value (kManifest).
  const std::vector<Case> cases = {
      {"version inside differs", pack("0.1.74"), "0.1.73", "holds version \"0.1.74\"", update_error::kVersion},
      {"no program inside", pack("0.1.73", std::nullopt), "0.1.73", "no bin/dayweaver", update_error::kBroken},
      {"not an archive", dir / "garbage.tar.gz", "0.1.73", "not a valid archive", update_error::kBroken},
      {"the running version", pack("0.1.72"), "0.1.72", "in use", update_error::kVersion},
      {"a path as version", pack("0.1.73"), "../0.1.73", "not a version", update_error::kManifest},
      // An older build packed under a newer VERSION.
      {"the program answers another version", pack("0.1.73", answering("0.1.70")), "0.1.73",
       "answers --version with \"0.1.70\", not 0.1.73", update_error::kVersion},
      {"a program for another processor", pack("0.1.73", foreign_elf()), "0.1.73", "does not run on this computer",
       update_error::kBroken},
      {"a script whose interpreter is missing", pack("0.1.73", Program{"#!/nonexistent/sh\necho 0.1.73\n"}), "0.1.73",
       "does not run on this computer", update_error::kBroken},
      {"a program that is not executable", pack("0.1.73", Program{answering("0.1.73").text, false}), "0.1.73",
       "not executable", update_error::kBroken},
      {"a program that fails", pack("0.1.73", Program{"#!/bin/sh\necho 0.1.73\nexit 3\n"}), "0.1.73", "status 3",
       update_error::kBroken},
      {"a program that never answers", pack("0.1.73", Program{"#!/bin/sh\nexec sleep 30\n"}), "0.1.73",
       "did not answer --version within 500 ms", update_error::kBroken, std::chrono::milliseconds(500)},
  };
  for (const auto& c : cases) {
    // The copy is reset before each case, so a case that wrongly installed cannot hide the result
    // of the next.
    reset();
    Status s = install_package(layout(), c.package, c.version, c.timeout);
    if (s.ok()) {
      ADD_FAILURE() << c.name << ": installed";
      continue;
    }
    EXPECT_NE(s.error().find(c.error), std::string::npos) << c.name << ": " << s.error();
    EXPECT_EQ(s.error_code(), c.code) << c.name << ": " << s.error();
    expect_untouched(c.name);
  }
}

TEST_F(Install, OnlyAnInstalledCopyUpdates) {
  // A tree that does not sit under versions/ behind a current link counts as not installed, and
  // updating is refused with kNotInstalled.
  make_tree(dir / "build", "0.1.72", answering("0.1.72"));
  auto r = find_install_layout(dir / "build" / "bin" / "dayweaver");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("not installed from a release"), std::string::npos) << r.error();
  EXPECT_EQ(r.error_code(), update_error::kNotInstalled);
}

// The test run of an unpacked program sees no display, no session bus and
// none of the user's folders, and a program that hangs is ended with what it
// started.
TEST(VersionAnswer, RunsAloneAndIsEndedOnTime) {
  const fs::path dir = fresh_dir("dw-version");
  ::setenv("DISPLAY", ":99", 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  // The script prints a fallback word for each variable that is unset, then HOME. DISPLAY and the
  // session bus are set just above, so a leak would show their values.
  write_file(dir / "env", "#!/bin/sh\necho \"${DISPLAY:-no-display} ${WAYLAND_DISPLAY:-no-wayland} "
                          "${DBUS_SESSION_BUS_ADDRESS:-no-bus} $HOME\"\necho second line\n");
  // Owner execute permission is needed for version_answer to start the script.
  fs::permissions(dir / "env", fs::perms::owner_all);
  // The variables are unset right after the run and before any ASSERT, so a failed assertion
  // cannot leave them set for later tests.
  auto seen = version_answer(dir / "env", std::chrono::seconds(20));
  ::unsetenv("DISPLAY");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(seen.ok()) << seen.error();
  EXPECT_EQ(seen->rfind("no-display no-wayland no-bus /", 0), 0u) << *seen;
  // The second echo checks that only the first output line is returned; otherwise the last word
  // here would be "line" instead of the home path.
  const std::string home = seen->substr(seen->rfind(' ') + 1);
  EXPECT_NE(home, std::string(std::getenv("HOME") ? std::getenv("HOME") : "")) << "the user's home";
  EXPECT_FALSE(fs::exists(home)) << "its home is removed";

  // It starts a child of its own and never answers.
  const fs::path pid_file = dir / "child.pid";
  // The script starts a background sleep 30, records its pid, and waits for it, so it only ends
  // when that child ends.
  write_file(dir / "hang", "#!/bin/sh\nsleep 30 &\necho $! >'" + pid_file.string() + "'\nwait\n");
  fs::permissions(dir / "hang", fs::perms::owner_all);
  const auto started = std::chrono::steady_clock::now();
  auto hung = version_answer(dir / "hang", std::chrono::seconds(3));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(hung.ok());
  EXPECT_EQ(hung.error_code(), update_error::kBroken);
  EXPECT_NE(hung.error().find("did not answer --version within 3000 ms"), std::string::npos) << hung.error();
  // 25 s is below the child's 30 s sleep, so passing shows the limit ended the run instead of
  // waiting for the script.
  EXPECT_LT(took, std::chrono::seconds(25)) << "waited for the program's own end";
  const std::string child = read_file(pid_file);
  ASSERT_FALSE(child.empty());
  // Gone, or a zombie waiting for whoever adopted it.
  bool alive = false;
  // The child is polled for up to 100 × 20 ms = 2 s. An empty /proc read counts as gone. A state
  // of Z after the ") " closing the command name counts as ended but not yet reaped.
  for (int i = 0; i < 100; ++i) {
    std::string stat = read_file("/proc/" + std::to_string(std::stoi(child)) + "/stat");
    alive = !stat.empty() && stat.find(") Z") == std::string::npos;
    if (!alive) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(alive) << "the hung program's child " << child << " still runs";
  fs::remove_all(dir);
}

TEST(TrustedComment, NamesTheOfferedReleaseAndThisPlatform) {
  struct Case {
    const char* comment;
    const char* code;  // nullptr: accepted
  };
  // The accepted form is exactly "dayweaver <version> <platform>". A wrong platform gives
  // kPlatform, a wrong version gives kVersion, and any other shape (missing word, other name,
  // extra word, other layout) gives kSignature.
  const std::vector<Case> cases = {
      {"dayweaver 0.1.73 linux-x86_64", nullptr},
      {"dayweaver 0.1.73 linux-aarch64", update_error::kPlatform},
      {"dayweaver 0.1.72 linux-x86_64", update_error::kVersion},
      {"dayweaver 0.1.73", update_error::kSignature},
      {"timestamp:1765800000\tfile:dayweaver-0.1.73-linux-x86_64.tar.gz", update_error::kSignature},
      {"other 0.1.73 linux-x86_64", update_error::kSignature},
      {"dayweaver 0.1.73 linux-x86_64 extra", update_error::kSignature},
  };
  for (const auto& c : cases) {
    Status s = check_trusted_comment(c.comment, "0.1.73", "linux-x86_64");
    if (!c.code) {
      EXPECT_TRUE(s.ok()) << c.comment << ": " << s.error();
    } else {
      ASSERT_FALSE(s.ok()) << c.comment;
      EXPECT_EQ(s.error_code(), c.code) << c.comment << ": " << s.error();
    }
  }
  // A 1 MiB comment must be quoted cut, keeping the error under 400 characters.
  Status long_one = check_trusted_comment(std::string(1 << 20, 'x'), "0.1.73", "linux-x86_64");
  EXPECT_LT(long_one.error().size(), 400u) << "a long comment is quoted cut";
}

// The whole module: check, signed download and install against a server
// publishing a release signed with a key made for this test.
class UpdaterFlow : public Install {
 protected:
  void SetUp() override {
    // The skip happens before Install::SetUp, so no fixture folder or key is made without the
    // tool.
    if (!have_minisign()) GTEST_SKIP() << "the minisign tool is not installed";
    Install::SetUp();
    make_key(dir, "release");
    // The default release is signed over the 0.1.73 archive, with this platform's key in the
    // trusted comment.
    make_release(pack("0.1.73"), "dayweaver 0.1.73 " + std::string(update_platform_key()));
    server.http().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      // An empty manifest string means nothing is published, answered with 204.
      if (manifest.empty()) {
        res.status = 204;
        return;
      }
      res.set_content(manifest, "application/json");
    });
    server.http().Get("/dayweaver-0.1.73.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      // The counter is atomic because the handler runs on the server's thread while tests read it.
      // When `served` is set, it replaces the signed bytes, for tampering cases.
      ++package_requests;
      res.set_content(served.empty() ? package_bytes : served, "application/gzip");
    });
  }
  // The package the server offers, signed with the release key and comment.
  void make_release(const fs::path& archive, const std::string& comment) {
    package = archive;
    package_bytes = read_file(package);
    signature = sign(dir, "release", package, comment);
    // Clearing `served` keeps a tampered body from one case out of the next release.
    served.clear();
  }
  void publish(const std::string& version) {
    // The package address stays the same whatever version is published. The signature is embedded
    // base64-encoded.
    manifest = R"({"version":")" + version + R"(","notes":"Notes","pub_date":"2026-12-14T10:00:00Z",)"
               R"("platforms":{")" + std::string(update_platform_key()) + R"(":{"url":")" +
               server.url("/dayweaver-0.1.73.tar.gz") + R"(","signature":")" + base64(signature) + R"("}}})";
  }
  Updater make(fs::path executable = {}) {
    UpdaterSettings s;
    s.endpoints = {server.url("/latest.json")};
    // The public key is passed base64-encoded from the key file made in SetUp.
    s.pubkey = base64(read_file(dir / "release.pub"));
    s.current_version = "0.1.72";
    s.executable = executable.empty() ? root / "current" / "bin" / "dayweaver" : executable;
    // This limit is for the unpacked program's --version run during install.
    s.answer_timeout = std::chrono::seconds(20);  // the machine may be busy
    return Updater(s);
  }
  // Names starting with '.' in root or versions/ are taken as staging left by an install, and none
  // may remain after success or failure.
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(root / "versions"))
      if (e.path().filename().string()[0] == '.') out.push_back("versions/" + e.path().filename().string());
    return out;
  }

  UpdateServer server;
  fs::path package;
  std::string package_bytes, signature, manifest, served;
  std::atomic<int> package_requests{0};
};

TEST_F(UpdaterFlow, NothingPublishedOrNothingNewer) {
  Updater u = make();
  // Nothing is published yet, so check() succeeds with a null answer.
  auto none = u.check();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->is_null());
  publish("0.1.72");
  EXPECT_TRUE(u.check()->is_null());
  // The 0.1.72 manifest is not newer and so is not an offer; download_and_install refuses with
  // kNotOffered instead of fetching.
  Status s = u.download_and_install("0.1.72", [](const DownloadEvent&) {});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("check for updates first"), std::string::npos) << s.error();
  EXPECT_EQ(s.error_code(), update_error::kNotOffered);
}

TEST_F(UpdaterFlow, InstallsTheSignedRelease) {
  publish("0.1.73");
  Updater u = make();
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ((*found)["version"], "0.1.73");
  // A null cannotInstall means this copy can install the offer.
  EXPECT_TRUE((*found)["cannotInstall"].is_null());
  std::vector<DownloadEvent> events;
  Status s = u.download_and_install("0.1.73", [&](const DownloadEvent& e) { events.push_back(e); });
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, DownloadEvent::Started);
  EXPECT_EQ(events.back().kind, DownloadEvent::Finished);
  EXPECT_EQ(current(), "versions/0.1.73");
  // After success, the relaunch target is the program reached through the current link, not a
  // versioned path.
  EXPECT_EQ(u.relaunch_target(), root / "current" / "bin" / "dayweaver");
  EXPECT_TRUE(leftovers().empty());
}

// Releases as a release owner could make them by mistake, or an attacker
// holding an old signed package could serve them: only the good one installs.
TEST_F(UpdaterFlow, ReleaseTable) {
  const std::string here(update_platform_key());
  const std::string elsewhere = here == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* code;  // nullptr: installs
    const char* error;
  };
  // Each arrange step replaces parts of the good release set up just before it: the archive, the
  // signed comment, the bytes served, or the signature.
  const std::vector<Case> cases = {
      {"good", [&] { make_release(pack("0.1.73"), "dayweaver 0.1.73 " + here); }, nullptr, ""},
      {"wrong version inside", [&] { make_release(pack("0.1.74"), "dayweaver 0.1.73 " + here); },
       update_error::kVersion, "holds version \"0.1.74\""},
      {"wrong platform in the trusted comment",
       [&] { make_release(pack("0.1.73"), "dayweaver 0.1.73 " + elsewhere); }, update_error::kPlatform,
       "another platform"},
      {"another version in the trusted comment",
       [&] { make_release(pack("0.1.73"), "dayweaver 0.1.70 " + here); }, update_error::kVersion,
       "not as version 0.1.73"},
      {"a program that does not run here",
       [&] { make_release(pack("0.1.73", foreign_elf()), "dayweaver 0.1.73 " + here); }, update_error::kBroken,
       "does not run on this computer"},
      {"--version and VERSION differ",
       [&] { make_release(pack("0.1.73", answering("0.1.70")), "dayweaver 0.1.73 " + here); },
       update_error::kVersion, "answers --version with \"0.1.70\""},
      {"tampered package", [&] { served = package_bytes + "x"; }, update_error::kSignature, "does not verify"},
      {"signed by another key",
       [&] {
         // The intruder key signs the genuine package with a valid comment, so only the key itself
         // is wrong.
         make_key(dir, "intruder");
         signature = sign(dir, "intruder", package, "dayweaver 0.1.73 " + here);
       },
       update_error::kSignature, "another key"},
  };
  for (const auto& c : cases) {
    reset();
    // A good release is made before arrange, so each case changes only what it names.
    make_release(pack("0.1.73"), "dayweaver 0.1.73 " + here);
    c.arrange();
    // The manifest is published after arrange, so a signature replaced by arrange is what the
    // server offers.
    publish("0.1.73");
    Updater u = make();
    auto found = u.check();
    ASSERT_TRUE(found.ok()) << c.name << ": " << found.error();
    Status s = u.download_and_install("0.1.73", [](const DownloadEvent&) {});
    // Leftovers are checked before branching, so failed installs must clean their staging too.
    EXPECT_TRUE(leftovers().empty()) << c.name << ": " << (leftovers().empty() ? "" : leftovers()[0]);
    if (!c.code) {
      ASSERT_TRUE(s.ok()) << c.name << ": " << s.error();
      EXPECT_EQ(current(), "versions/0.1.73") << c.name;
      EXPECT_EQ(u.relaunch_target(), root / "current" / "bin" / "dayweaver") << c.name;
      continue;
    }
    if (s.ok()) {
      ADD_FAILURE() << c.name << ": installed, current is " << current();
      continue;
    }
    EXPECT_EQ(s.error_code(), c.code) << c.name << ": " << s.error();
    EXPECT_NE(s.error().find(c.error), std::string::npos) << c.name << ": " << s.error();
    expect_untouched(c.name);
    // A failed install leaves no relaunch target.
    EXPECT_FALSE(u.relaunch_target()) << c.name;
  }
}

// A copy that cannot install says so with the check, and its download fails
// at once with the same reason, before anything is fetched.
TEST_F(UpdaterFlow, ACopyThatCannotInstallSaysWhyAtTheCheck) {
  publish("0.1.73");
  make_tree(dir / "build", "0.1.72", answering("0.1.72"));
  Updater from_build = make(dir / "build" / "bin" / "dayweaver");
  // The second updater copies the first one's settings but points at the installed copy, so the
  // only thing that blocks it is the key. The expected kNoReleaseKey code relies on the built-in
  // key being the placeholder.
  UpdaterSettings placeholder = from_build.settings();
  placeholder.executable = root / "current" / "bin" / "dayweaver";
  placeholder.pubkey = config::app_config().updater.pubkey;  // a build without a release key
  Updater without_key(placeholder);
  for (auto [updater, code] : {std::pair{&from_build, update_error::kNotInstalled},
                               std::pair{&without_key, update_error::kNoReleaseKey}}) {
    // check() still succeeds and reports why this copy cannot install through cannotInstall.
    auto found = updater->check();
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ((*found)["cannotInstall"], code);
    Status s = updater->download_and_install("0.1.73", [](const DownloadEvent&) {});
    ASSERT_FALSE(s.ok()) << code;
    EXPECT_EQ(s.error_code(), code) << s.error();
  }
  // No package request shows that both refusals happened before any download.
  EXPECT_EQ(package_requests, 0);
  expect_untouched("cannot install");
}

TEST_F(UpdaterFlow, ANamedVersionMustBeTheOfferedOne) {
  publish("0.1.73");
  Updater u = make();
  ASSERT_TRUE(u.check().ok());
  // An empty name, another version, and a 1 MiB name all fail with kNotOffered, and the error
  // quotes the name cut below 300 characters.
  for (const std::string& v : {std::string(), std::string("0.1.74"), std::string(1 << 20, '9')}) {
    Status s = u.download(v, [](const DownloadEvent&) {});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error_code(), update_error::kNotOffered) << s.error();
    EXPECT_LT(s.error().size(), 300u) << "the named version is quoted cut";
  }
  // No named version other than the offered one leads to a package request.
  EXPECT_EQ(package_requests, 0);
}

}  // namespace
}  // namespace dw::shell

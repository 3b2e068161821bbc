#include "shell/updater.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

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
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = parse_semver(ascending[i]);
    auto b = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(a.ok() && b.ok()) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(compare_semver(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_semver(*b, *a), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(compare_semver(*parse_semver("0.1.73+build.5"), *parse_semver("0.1.73")), 0);
  for (const char* bad : {"", "0.1", "0.1.72.1", "v0.1.73", "01.1.1", "0.1.73-", "0.1.73-01", "0.1.x", "0.1.73+"})
    EXPECT_FALSE(parse_semver(bad).ok()) << bad;
}

TEST(Manifest, Forms) {
  struct Case {
    const char* name;
    const char* text;
    const char* url;    // expected package address; nullptr: refused
    const char* error;  // part of the refusal
  };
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
  auto release = [](const std::string& v) {
    return *read_manifest(R"({"version":")" + v + R"(","notes":"Faster.","pub_date":"2026-12-14T10:00:00Z",)"
                          R"("url":"https://h/t","signature":"c2ln"})", "linux-x86_64");
  };
  for (const char* not_newer : {"0.1.71", "0.1.72", "0.1.72-rc.1", "0.0.999"})
    EXPECT_TRUE(update_answer(release(not_newer), "0.1.72")->is_null()) << not_newer;
  auto newer = update_answer(release("0.1.100"), "0.1.72");  // not text order
  ASSERT_TRUE(newer.ok());
  // Nothing for this platform: only a failure when the release is newer.
  auto other = *read_manifest(R"({"version":"0.1.73","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"eA=="}}})",
                              "linux-x86_64");
  EXPECT_TRUE(update_answer(other, "0.1.73")->is_null());
  auto missing = update_answer(other, "0.1.72");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "the release manifest has no package for linux-x86_64");
  const Json& n = *newer;
  EXPECT_EQ(n["available"], true);
  EXPECT_EQ(n["currentVersion"], "0.1.72");
  EXPECT_EQ(n["version"], "0.1.100");
  EXPECT_EQ(n["date"], "2026-12-14T10:00:00Z");
  EXPECT_EQ(n["body"], "Faster.");
  EXPECT_EQ(n["rawJson"]["notes"], "Faster.");
}

TEST(UpdateUrl, HttpsOrLoopbackHttp) {
  for (const char* ok : {"https://download.example/latest.json", "http://127.0.0.1:18760/latest.json",
                         "http://localhost/latest.json", "http://[::1]:80/x", "HTTP://127.0.0.2/x"})
    EXPECT_TRUE(check_update_url(ok).ok()) << ok;
  for (const char* bad : {"http://example.com/latest.json", "http://127.0.0.1.example.com/x", "ftp://127.0.0.1/x",
                          "file:///etc/passwd", "http://user@127.0.0.1@evil.example/x", "http://10.0.0.1/x", "https://"})
    EXPECT_FALSE(check_update_url(bad).ok()) << bad;
}

// ---- transfers and install, against a loopback server -------------------------------

std::string events_text(const std::vector<DownloadEvent>& events) {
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
  server.http().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/gzip");
  });
  server.http().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/gzip", [&](size_t offset, httplib::DataSink& sink) {
      if (offset >= body.size()) {
        sink.done();
        return true;
      }
      sink.write(body.data() + offset, std::min<size_t>(50000, body.size() - offset));
      return true;
    });
  });
  server.http().Get("/short", [&](const httplib::Request&, httplib::Response& res) {
    // Announces the whole body, then breaks off halfway.
    res.set_content_provider(body.size(), "application/gzip", [&](size_t offset, size_t, httplib::DataSink& sink) {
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
  };
  const std::vector<Case> cases = {
      {"with Content-Length", "/sized", 1 << 20,
       R"({"event":"Started","data":{"contentLength":300000}} Progress(300000) {"event":"Finished"} )", nullptr},
      {"without Content-Length", "/chunked", 1 << 20,
       R"({"event":"Started","data":{"contentLength":null}} Progress(300000) {"event":"Finished"} )", nullptr},
      {"announced size over the cap", "/sized", 1000, nullptr, "larger than 1000 bytes"},
      {"streamed size over the cap", "/chunked", 100000, nullptr, "larger than 100000 bytes"},
      {"partial body", "/short", 1 << 20, nullptr, "cannot download"},
      {"server error", "/missing", 1 << 20, nullptr, "404"},
  };
  for (const auto& c : cases) {
    std::vector<DownloadEvent> events;
    TransferLimits limits = package_limits();
    limits.max_bytes = c.max;
    Status s = download_file(server.url(c.path), file, limits, [&](const DownloadEvent& e) { events.push_back(e); });
    if (c.events) {
      ASSERT_TRUE(s.ok()) << c.name << ": " << s.error();
      EXPECT_EQ(events_text(events), c.events) << c.name;
      EXPECT_EQ(read_file(file), body) << c.name;
    } else {
      ASSERT_FALSE(s.ok()) << c.name;
      EXPECT_NE(s.error().find(c.error), std::string::npos) << c.name << ": " << s.error();
      EXPECT_FALSE(fs::exists(file)) << c.name << ": a failed download is left behind";
    }
    fs::remove(file);
  }
  fs::remove_all(dir);
}

TEST(Download, ManifestAnswers) {
  UpdateServer server;
  server.http().Get("/none", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.http().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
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
  TransferLimits quick = manifest_limits();
  quick.connect_timeout_sec = 2;
  auto closed = fetch_manifest("http://127.0.0.1:1/latest.json", quick);
  ASSERT_FALSE(closed.ok());
  EXPECT_NE(closed.error().find("cannot fetch the release manifest"), std::string::npos) << closed.error();
}

// An installed copy at <dir>/app running 0.1.72, and release trees to pack.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir("dw-install");
    root = dir / "app";
    fs::create_directories(root / "versions");
    make_tree(root / "versions" / "0.1.72", "0.1.72");
    fs::create_directory_symlink("versions/0.1.72", root / "current");
  }
  void TearDown() override { fs::remove_all(dir); }

  static void make_tree(const fs::path& at, const std::string& version, bool with_binary = true) {
    fs::create_directories(at / "bin");
    write_file(at / "VERSION", version + "\n");
    if (!with_binary) return;
    write_file(at / "bin" / "dayweaver", "#!/bin/sh\necho " + version + "\n");
    fs::permissions(at / "bin" / "dayweaver", fs::perms::owner_all);
  }
  // A release archive of a tree claiming `inside`.
  fs::path pack(const std::string& inside, bool with_binary = true) {
    const fs::path tree = dir / ("tree-" + inside + std::to_string(with_binary));
    make_tree(tree, inside, with_binary);
    const fs::path archive = dir / ("release-" + inside + std::to_string(with_binary) + ".tar.gz");
    sh("tar -czf '" + archive.string() + "' -C '" + tree.string() + "' .");
    return archive;
  }
  InstallLayout layout() {
    auto l = find_install_layout(root / "current" / "bin" / "dayweaver");
    EXPECT_TRUE(l.ok()) << l.error();
    return l.ok() ? *l : InstallLayout{};
  }
  std::string current() { return fs::read_symlink(root / "current").string(); }
  std::vector<std::string> folders() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root / "versions")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir, root;
};

TEST_F(Install, SwitchesTheLinkAndKeepsThePreviousRelease) {
  InstallLayout l = layout();
  EXPECT_EQ(l.running, fs::canonical(root / "versions" / "0.1.72"));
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
  };
  const std::vector<Case> cases = {
      {"version inside differs", pack("0.1.74"), "0.1.73", "holds version \"0.1.74\""},
      {"no program inside", pack("0.1.73", false), "0.1.73", "no bin/dayweaver"},
      {"not an archive", dir / "garbage.tar.gz", "0.1.73", "not a valid archive"},
      {"the running version", pack("0.1.72"), "0.1.72", "in use"},
      {"a path as version", pack("0.1.73"), "../0.1.73", "not a version"},
  };
  for (const auto& c : cases) {
    Status s = install_package(layout(), c.package, c.version);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_NE(s.error().find(c.error), std::string::npos) << c.name << ": " << s.error();
    EXPECT_EQ(current(), "versions/0.1.72") << c.name;
    EXPECT_EQ(folders(), (std::vector<std::string>{"0.1.72"})) << c.name;
    EXPECT_EQ(read_file(root / "versions" / "0.1.72" / "bin" / "dayweaver"), "#!/bin/sh\necho 0.1.72\n") << c.name;
  }
}

TEST_F(Install, OnlyAnInstalledCopyUpdates) {
  make_tree(dir / "build", "0.1.72");
  auto r = find_install_layout(dir / "build" / "bin" / "dayweaver");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("not installed from a release"), std::string::npos) << r.error();
}

// The whole module: check, signed download and install against a server
// publishing a release signed with a key made for this test.
class UpdaterFlow : public Install {
 protected:
  void SetUp() override {
    if (!have_minisign()) GTEST_SKIP() << "the minisign tool is not installed";
    Install::SetUp();
    make_key(dir, "release");
    package = pack("0.1.73");
    package_bytes = read_file(package);
    signature = sign(dir, "release", package, "dayweaver 0.1.73");
    server.http().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      if (manifest.empty()) {
        res.status = 204;
        return;
      }
      res.set_content(manifest, "application/json");
    });
    server.http().Get("/dayweaver-0.1.73.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(served.empty() ? package_bytes : served, "application/gzip");
    });
  }
  void publish(const std::string& version) {
    manifest = R"({"version":")" + version + R"(","notes":"Notes","pub_date":"2026-12-14T10:00:00Z",)"
               R"("platforms":{"linux-x86_64":{"url":")" + server.url("/dayweaver-0.1.73.tar.gz") +
               R"(","signature":")" + base64(signature) + R"("}}})";
  }
  Updater make() {
    UpdaterSettings s;
    s.endpoints = {server.url("/latest.json")};
    s.pubkey = base64(read_file(dir / "release.pub"));
    s.current_version = "0.1.72";
    s.executable = root / "current" / "bin" / "dayweaver";
    return Updater(s);
  }
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
    return out;
  }

  UpdateServer server;
  fs::path package;
  std::string package_bytes, signature, manifest, served;
};

TEST_F(UpdaterFlow, NothingPublishedOrNothingNewer) {
  Updater u = make();
  auto none = u.check();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->is_null());
  publish("0.1.72");
  EXPECT_TRUE(u.check()->is_null());
  Status s = u.download_and_install("0.1.72", [](const DownloadEvent&) {});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("check for updates first"), std::string::npos) << s.error();
}

TEST_F(UpdaterFlow, InstallsTheSignedRelease) {
  publish("0.1.73");
  Updater u = make();
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ((*found)["version"], "0.1.73");
  std::vector<DownloadEvent> events;
  Status s = u.download_and_install("0.1.73", [&](const DownloadEvent& e) { events.push_back(e); });
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, DownloadEvent::Started);
  EXPECT_EQ(events.back().kind, DownloadEvent::Finished);
  EXPECT_EQ(current(), "versions/0.1.73");
  EXPECT_EQ(u.relaunch_target(), root / "current" / "bin" / "dayweaver");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdaterFlow, RefusedPackagesAreDeletedAndNothingChanges) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"tampered package", [this] { served = package_bytes + "x"; }, "does not verify"},
      {"manifest claims a newer version than the signed package",
       [this] { publish("0.1.74"); }, "holds version \"0.1.73\""},
      {"signed by another key",
       [this] {
         make_key(dir, "intruder");
         signature = sign(dir, "intruder", package, "dayweaver 0.1.73");
         publish("0.1.73");
       },
       "another key"},
  };
  for (const auto& c : cases) {
    served.clear();
    signature = sign(dir, "release", package, "dayweaver 0.1.73");
    publish("0.1.73");
    c.arrange();
    Updater u = make();
    ASSERT_TRUE(u.check().ok()) << c.name;
    std::string version = (*u.check())["version"];
    Status s = u.download_and_install(version, [](const DownloadEvent&) {});
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_NE(s.error().find(c.error), std::string::npos) << c.name << ": " << s.error();
    EXPECT_EQ(current(), "versions/0.1.72") << c.name;
    EXPECT_EQ(folders(), (std::vector<std::string>{"0.1.72"})) << c.name;
    EXPECT_TRUE(leftovers().empty()) << c.name << ": " << (leftovers().empty() ? "" : leftovers()[0]);
    EXPECT_FALSE(u.relaunch_target()) << c.name;
  }
}

}  // namespace
}  // namespace dw::shell

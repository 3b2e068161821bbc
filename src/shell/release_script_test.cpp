// scripts/release.sh as a release owner runs it: what it releases is what the
// program answers to --version, signed with a key the program trusts, and a
// failed run leaves nothing behind. The stand-in programs trust key pairs the
// build made for this test (release-test/release and release-test/other).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "shell/update_test_util.h"
#include "shell/updater.h"

namespace dw::shell {
namespace {
namespace fs = std::filesystem;
using namespace testing_util;

class ReleaseScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_minisign()) GTEST_SKIP() << "the minisign tool is not installed";
    dir = fresh_dir("dw-release-script");
    for (const char* name : {"release.key", "release.pub", "other.key", "other.pub"})
      fs::copy_file(fs::path(DAYWEAVER_RELEASE_TEST_DIR) / name, dir / name);
    // A build folder as build.sh leaves it, with a program that answers
    // --version like the application.
    build = dir / "build-release";
    fs::create_directories(build / "src" / "shell");
    fs::create_symlink(DAYWEAVER_VERSION_STUB, build / "src" / "shell" / "dayweaver");
    configure(version);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  void configure(const std::string& v) {
    write_file(build / "CMakeCache.txt", "DAYWEAVER_APP_VERSION:STRING=" + v +
                                             "\nDAYWEAVER_UPDATE_ENDPOINT:STRING=\n"
                                             "DAYWEAVER_WEB_SERVICE_URL:STRING=http://127.0.0.1:18760\n");
  }
  // Runs release.sh with args and nothing on standard input, as a script does.
  Outcome release(const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && BUILD_DIR='" + build.string() + "' '" +
                                DAYWEAVER_SOURCE_DIR "/scripts/release.sh' --out '" + (dir / "out").string() + "' " +
                                args + " </dev/null 2>&1";
    return run_shell(command);
  }
  std::vector<std::string> out_files() {
    std::vector<std::string> names;
    if (!fs::exists(dir / "out")) return names;
    for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::string version = "0.1.73";  // the stand-in's
  const std::string platform{update_platform_key()};
  fs::path dir, build;
};

TEST_F(ReleaseScript, ReleasesWhatTheProgramAnswers) {
  Outcome r = release("--key '" + (dir / "release.key").string() + "' --notes 'Faster timeline'");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string name = "dayweaver-" + version + "-" + platform + ".tar.gz";
  EXPECT_EQ(out_files(), (std::vector<std::string>{name, name + ".minisig", "latest.json"})) << r.output;
  EXPECT_NE(read_file(dir / "out" / (name + ".minisig")).find("trusted comment: dayweaver " + version + " " + platform),
            std::string::npos);
  auto manifest = read_manifest(read_file(dir / "out" / "latest.json"), platform);
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, version);
  EXPECT_EQ(manifest->url, "http://127.0.0.1:18760/releases/" + name);
  EXPECT_EQ(manifest->notes, "Faster timeline");
  // The archive holds the version and a program that answers it.
  fs::create_directories(dir / "unpacked");
  ASSERT_EQ(sh("tar -xzf '" + (dir / "out" / name).string() + "' -C '" + (dir / "unpacked").string() + "'"), 0);
  EXPECT_EQ(read_file(dir / "unpacked" / "VERSION"), version + "\n");
  auto answer = version_answer(dir / "unpacked" / "bin" / "dayweaver", std::chrono::seconds(10));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, version);
}

// A deliberate key change: the program trusts the new key named on the
// command line, and the release is signed with the key installed copies trust.
TEST_F(ReleaseScript, AKeyChangeIsNamed) {
  Outcome r = release("--key '" + (dir / "release.key").string() + "' --exe " DAYWEAVER_OTHER_KEY_STUB
                      " --new-pubkey '" + (dir / "other.pub").string() + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string name = "dayweaver-" + version + "-" + platform + ".tar.gz";
  EXPECT_EQ(sh("minisign -V -q -p '" + (dir / "release.pub").string() + "' -m '" + (dir / "out" / name).string() +
               "' >/dev/null"),
            0);
}

TEST_F(ReleaseScript, RefusesAndLeavesNothing) {
  const std::string key = "--key '" + (dir / "release.key").string() + "'";
  // A key with a password, which minisign asks for on a terminal this run
  // does not have. (Made by hand with light derivation settings: minisign's
  // own take a second and a gigabyte of memory.)
  std::string locked = "EdScB2" + std::string(32, '\x01');
  for (std::uint64_t limit : {std::uint64_t{32768}, std::uint64_t{16} << 20})
    for (int i = 0; i < 8; ++i) locked += static_cast<char>((limit >> (8 * i)) & 0xff);
  locked += std::string(104, '\x02');
  write_file(dir / "locked.key", "untrusted comment: minisign encrypted secret key\n" + base64(locked) + "\n");
  struct Case {
    const char* name;
    std::string args;
    std::string configured;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"another --version than the program answers", key + " --version 0.1.75", version,
       "is version " + version + ", not 0.1.75"},
      {"another --version than a named program answers",
       key + " --exe " DAYWEAVER_VERSION_STUB " --version 0.1.75", version,
       "is version " + version + ", not 0.1.75"},
      {"another version than the build was configured for", key, "0.1.70", "configured for 0.1.70"},
      {"a program that does not answer --version", key + " --exe /bin/true --version " + version, version,
       "does not answer --version"},
      {"a key whose password cannot be asked", "--key '" + (dir / "locked.key").string() + "'", version,
       "signing failed"},
      {"a --version answer that fails", key + " --exe " DAYWEAVER_FAILING_STUB, version,
       "answers --version with " + version + " but ends with exit status 3"},
      {"placeholder key", key + " --exe " DAYWEAVER_UNKEYED_STUB, version, "trusts no release key"},
      {"another key", key + " --exe " DAYWEAVER_OTHER_KEY_STUB, version, "not the key " + dir.string() + "/release.key signs with"},
      {"a new key the program does not trust", key + " --new-pubkey '" + (dir / "other.pub").string() + "'", version,
       "not the new key"},
      {"a new key that is no public key", key + " --new-pubkey '" + (dir / "release.key").string() + "'", version,
       "is not a minisign public-key file"},
      {"a key change signed with the new key",
       "--key '" + (dir / "other.key").string() + "' --exe " DAYWEAVER_OTHER_KEY_STUB " --new-pubkey '" +
           (dir / "other.pub").string() + "'",
       version, "is the secret half of the new key"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "out");
    configure(c.configured);
    Outcome r = release(c.args);
    EXPECT_NE(r.status, 0) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find(c.error), std::string::npos) << c.name << ": " << r.output;
    EXPECT_TRUE(out_files().empty()) << c.name << ": left " << out_files().front();
  }
}

#ifdef DAYWEAVER_KEYED_PROGRAM
// The application itself, built with a release key (the update test's
// throwaway pair): it names that key when asked, and release.sh releases it
// signed with the secret half.
TEST_F(ReleaseScript, ReleasesTheApplicationBuiltWithAKey) {
  const fs::path keys = DAYWEAVER_UPDATE_TEST_DIR;
  const Outcome answer = run_shell("env -i PATH=/usr/bin:/bin '" DAYWEAVER_KEYED_PROGRAM "' --update-key 2>&1");
  EXPECT_TRUE(WIFEXITED(answer.status) && WEXITSTATUS(answer.status) == 0) << answer.output;
  EXPECT_EQ(answer.output, base64(read_file(keys / "test.pub")) + "\n");

  Outcome r = release("--key '" + (keys / "test.key").string() + "' --exe " DAYWEAVER_KEYED_PROGRAM);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string name = "dayweaver-" + version + "-" + platform + ".tar.gz";
  EXPECT_EQ(out_files(), (std::vector<std::string>{name, name + ".minisig", "latest.json"})) << r.output;
  EXPECT_EQ(sh("minisign -V -q -p '" + (keys / "test.pub").string() + "' -m '" + (dir / "out" / name).string() +
               "' >/dev/null"),
            0);
}
#endif

// The build takes the release key as the path of its public-key file; a path
// that names no such file stops the configuration instead of leaving the
// placeholder key in place.
TEST_F(ReleaseScript, TheBuildTakesOnlyAPublicKeyFile) {
  write_file(dir / "signature.minisig", sign(dir, "release", dir / "release.pub", "t"));
  struct Case {
    const char* name;
    std::string file;
    bool taken;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"the public-key file", (dir / "release.pub").string(), true, base64(read_file(dir / "release.pub"))},
      {"a mistyped path", (dir / "relase.pub").string(), false, "there is no file"},
      {"a folder", dir.string(), false, "there is no file"},
      {"the secret key", (dir / "release.key").string(), false, "is not a minisign public-key file"},
      {"a signature", (dir / "signature.minisig").string(), false, "is not a minisign public-key file"},
  };
  for (const auto& c : cases) {
    const Outcome r = run_shell("'" DAYWEAVER_CMAKE "' -DDAYWEAVER_UPDATE_PUBKEY_FILE='" + c.file +
                                "' -P '" DAYWEAVER_SOURCE_DIR "/src/shell/release_key.cmake' 2>&1");
    // CMake wraps its messages; the words count, not the line breaks.
    std::string words;
    for (char ch : r.output) {
      const bool blank = ch == ' ' || ch == '\n';
      if (!blank) words += ch;
      else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    EXPECT_EQ(r.status == 0, c.taken) << c.name << ": " << r.output;
    EXPECT_NE(words.find(c.said), std::string::npos) << c.name << ": " << r.output;
  }

  // Through build.sh, which works in the repository, a relative path still
  // counts from where it is run, and the build keeps the full path. The
  // script's copy builds a small project that takes the key file as the
  // top-level CMakeLists.txt does.
  const fs::path project = dir / "project";
  fs::create_directories(project / "scripts");
  fs::copy_file(DAYWEAVER_SOURCE_DIR "/scripts/build.sh", project / "scripts" / "build.sh");
  write_file(project / "CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\nproject(key_file NONE)\n"
             "set(DAYWEAVER_UPDATE_PUBKEY_FILE \"\" CACHE FILEPATH \"\")\n"
             "include(" DAYWEAVER_SOURCE_DIR "/src/shell/release_key.cmake)\n"
             "file(WRITE ${CMAKE_BINARY_DIR}/key.txt \"${DAYWEAVER_UPDATE_PUBKEY_BASE64}\")\n");
  int run = 0;
  for (const char* arg :
       {"-DDAYWEAVER_UPDATE_PUBKEY_FILE=release.pub", "-DDAYWEAVER_UPDATE_PUBKEY_FILE:FILEPATH=release.pub"}) {
    const fs::path build_dir = project / ("build-" + std::to_string(++run));
    const Outcome r = run_shell("cd '" + dir.string() +
                                "' && env -u DAYWEAVER_WEB_SERVICE_URL -u DAYWEAVER_SERVICE_PORT -u TARGETS -u BUILD_TYPE "
                                "BUILD_DIR='" + build_dir.filename().string() + "' CMAKE_ARGS='" + arg +
                                "' project/scripts/build.sh 2>&1");
    EXPECT_EQ(r.status, 0) << arg << ": " << r.output;
    EXPECT_EQ(read_file(build_dir / "key.txt"), base64(read_file(dir / "release.pub"))) << arg;
    const std::string kept = "DAYWEAVER_UPDATE_PUBKEY_FILE:FILEPATH=" + (fs::canonical(dir) / "release.pub").string();
    EXPECT_NE(read_file(build_dir / "CMakeCache.txt").find(kept + "\n"), std::string::npos) << arg;
  }
}

}  // namespace
}  // namespace dw::shell

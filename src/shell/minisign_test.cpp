/*
 * Tests the minisign verifier against signatures made by the installed minisign tool. The fixture
 * makes two key pairs and a payload file in a fresh directory, then parses the "release" public
 * key that each test verifies against. The helpers with_line and line_of pick or replace single
 * lines of a signature file, so each bad case is built from a good signature. Every test is
 * skipped when the tool is absent.
 */
#include "shell/minisign.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app_config.h"
#include "shell/update_test_util.h"

namespace dw::shell {
namespace {
namespace fs = std::filesystem;
using namespace testing_util;

// Replaces line `index` (0-based) of a signature file.
std::string with_line(const std::string& sig, std::size_t index, const std::string& line) {
  // Lines are split on newlines and rejoined with a newline after each, so the result always ends
  // in "\n", even when the input did not.
  std::vector<std::string> lines;
  std::istringstream in(sig);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // at() throws for an index past the last line, so a case that names a line the signature lacks
  // fails loudly instead of writing out of range.
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::string line_of(const std::string& sig, std::size_t index) {
  std::istringstream in(sig);
  std::string l;
  // Reading index + 1 lines leaves the last one read in l, so index 1 gives the second line (the
  // signature line).
  for (std::size_t i = 0; i <= index; ++i) std::getline(in, l);
  return l;
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_minisign()) GTEST_SKIP() << "the minisign tool is not installed";
    dir = fresh_dir("dw-minisign");
    make_key(dir, "release");
    make_key(dir, "other");
    file = dir / "package.tar.gz";
    // The payload is 200000 'x' bytes plus "payload", a file large enough that it is not trivially
    // small for either signing form.
    write_file(file, std::string(200000, 'x') + "payload");
    auto k = parse_minisign_key(read_file(dir / "release.pub"));
    ASSERT_TRUE(k.ok()) << k.error();
    key = *k;
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  fs::path dir, file;
  MinisignKey key;
};

TEST_F(Minisign, SignatureTable) {
  const std::string prehashed = sign(dir, "release", file, "dayweaver 0.1.73");
  const std::string legacy = sign(dir, "release", file, "dayweaver 0.1.73", true);
  const std::string foreign = sign(dir, "other", file, "dayweaver 0.1.73");
  ASSERT_EQ(line_of(prehashed, 1).substr(0, 2), "RU");  // "ED"
  ASSERT_EQ(line_of(legacy, 1).substr(0, 2), "RW");     // "Ed"

  // Another key's signature relabelled with the configured key's id.
  auto foreign_bytes = decode_base64(line_of(foreign, 1));
  // A decoded signature line holds two algorithm bytes, then the eight-byte key id. Copying bytes
  // 2 to 9 from our own signature makes the foreign one claim the configured key's id.
  auto own_bytes = decode_base64(line_of(prehashed, 1));
  ASSERT_TRUE(foreign_bytes.ok() && own_bytes.ok());
  std::string relabelled = *foreign_bytes;
  relabelled.replace(2, 8, own_bytes->substr(2, 8));

  struct Case {
    const char* name;
    std::string signature;
    std::function<void()> tamper;
    const char* error;  // nullptr: verifies
  };
  // The expected error is matched as a substring of the returned error, so each case fixes which
  // check refuses it, not the whole message.
  const std::vector<Case> cases = {
      {"prehashed", prehashed, {}, nullptr},
      {"legacy whole-file", legacy, {}, nullptr},
      {"wrong key id", foreign, {}, "another key"},
      {"another key under our id", with_line(foreign, 1, base64(relabelled)), {}, "trusted comment"},
      {"tampered file (prehashed)", prehashed, [&] { write_file(file, "evil"); }, "does not verify"},
      {"tampered file (legacy)", legacy, [&] { write_file(file, "evil"); }, "does not verify"},
      {"tampered trusted comment", with_line(prehashed, 2, "trusted comment: dayweaver 9.9.9"), {}, "trusted comment"},
      {"malformed base64", with_line(prehashed, 1, "RU!!notbase64"), {}, "not a minisign signature"},
      {"truncated signature", with_line(prehashed, 1, line_of(prehashed, 1).substr(0, 40)), {}, "not a minisign signature"},
      {"missing trusted comment", prehashed.substr(0, prehashed.find("trusted comment:")), {}, "not a minisign signature"},
  };
  const std::string original = read_file(file);
  for (const auto& c : cases) {
    // The file is restored before every case, so a tamper case cannot spoil the cases that follow
    // it.
    write_file(file, original);
    if (c.tamper) c.tamper();
    auto r = verify_minisign_file(key, c.signature, file);
    if (!c.error) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
      // The ok value is the trusted comment's text, without the "trusted comment: " label.
      EXPECT_EQ(*r, "dayweaver 0.1.73") << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST_F(Minisign, KeyForms) {
  const std::string pub = read_file(dir / "release.pub");
  // The base64 form encodes the whole two-line key file, and it must give the same id and key as
  // the plain text.
  auto from_base64 = parse_minisign_key_base64(base64(pub));
  ASSERT_TRUE(from_base64.ok()) << from_base64.error();
  EXPECT_EQ(from_base64->key_id, key.key_id);
  EXPECT_EQ(from_base64->public_key, key.public_key);
  // The key line alone is a key too.
  EXPECT_TRUE(parse_minisign_key(line_of(pub, 1)).ok());
  // The compiled-in default is a well-formed key.
  EXPECT_TRUE(parse_minisign_key_base64(config::app_config().updater.pubkey).ok());
  // These are refused: an empty text, a too-short base64 text, a file whose key line is not a key,
  // text that is not base64, and a valid key file with an extra line after it.
  for (const std::string& bad : {std::string(""), std::string("RWQ="), base64("untrusted comment: x\nnot a key\n"),
                                std::string("%%%"), base64(pub + "extra line\n")})
    EXPECT_FALSE(parse_minisign_key_base64(bad).ok()) << bad;
}

}  // namespace
}  // namespace dw::shell

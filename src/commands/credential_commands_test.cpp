/*
 * Tests the credential commands through a dispatcher whose platform keeps credentials in an
 * in-memory map. The map sits behind the get, set and remove hooks. Every hook takes mu_, and so
 * does the test when it installs a location hook. The call helper blocks on a promise until the
 * dispatcher's callback answers. Other tests cover entry naming per e-mail address, argument
 * refusals that leave the map untouched, the store-location report, and a state with no platform
 * at all.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>

#include "commands/dispatcher.h"
#include "platform/platform.h"

namespace dw {
namespace {

struct Answer {
  bool ok = false;
  std::string json;
};

class CredentialCommands : public ::testing::Test {
 protected:
  // Only get, set and remove are installed and location is left unset, so get_credential_store
  // falls back to "memory" with a null path.
  void SetUp() override {
    auto state = std::make_shared<AppState>();
    state->platform = std::make_shared<platform::Platform>();
    auto& c = state->platform->credentials;
    c.get = [this](const std::string& k) -> std::optional<std::string> {
      std::lock_guard lock(mu_);
      auto it = store_.find(k);
      // A missing key yields nullopt, which get_credential answers as null.
      return it == store_.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    c.set = [this](const std::string& k, const std::string& v) {
      std::lock_guard lock(mu_);
      store_[k] = v;
      return true;
    };
    c.remove = [this](const std::string& k) {
      std::lock_guard lock(mu_);
      // Erasing a missing key still returns true, so deleting an absent entry succeeds.
      store_.erase(k);
      return true;
    };
    d_ = make_dispatcher(state, 2);
  }

  Answer call(std::string_view cmd, const char* args) {
    std::promise<Answer> p;
    auto f = p.get_future();
    // The arguments are dereferenced unchecked, so callers must pass valid JSON. f.get() keeps the
    // local promise alive until the callback has set it.
    dispatch(*d_, cmd, *parse_json(args), [&p](bool ok, std::string json) { p.set_value({ok, std::move(json)}); });
    return f.get();
  }

  std::mutex mu_;
  std::map<std::string, std::string> store_;
  std::shared_ptr<Dispatcher> d_;
};

TEST_F(CredentialCommands, StoreReadAndDeleteTheFixedEntries) {
  EXPECT_EQ(call("get_credential", R"({"key":"session_token"})").json, "null");
  EXPECT_TRUE(call("set_credential", R"({"key":"session_token","value":"tok"})").ok);
  // Each remembered password is its own entry, named from the key and the e-mail address, so the
  // two addresses do not overwrite each other.
  EXPECT_TRUE(call("set_credential", R"({"key":"remembered_password","email":"a@b.c","value":"pw1"})").ok);
  EXPECT_TRUE(call("set_credential", R"({"key":"remembered_password","email":"x@y.z","value":"pw2"})").ok);
  EXPECT_EQ(call("get_credential", R"({"key":"session_token"})").json, "\"tok\"");
  EXPECT_EQ(call("get_credential", R"({"key":"remembered_password","email":"a@b.c"})").json, "\"pw1\"");
  EXPECT_EQ(call("get_credential", R"({"key":"remembered_password","email":"x@y.z"})").json, "\"pw2\"");

  EXPECT_TRUE(call("delete_credential", R"({"key":"remembered_password","email":"a@b.c"})").ok);
  EXPECT_EQ(call("get_credential", R"({"key":"remembered_password","email":"a@b.c"})").json, "null");
  EXPECT_EQ(call("get_credential", R"({"key":"session_token"})").json, "\"tok\"");
  // Deleting what is not there succeeds.
  EXPECT_TRUE(call("delete_credential", R"({"key":"remembered_password","email":"a@b.c"})").ok);
}

TEST_F(CredentialCommands, RefuseOtherEntriesAndBadArguments) {
  struct Case {
    const char* cmd;
    const char* args;
    const char* error;
  };
  // The missing-email case fails on the e-mail read that only the remembered password's key makes,
  // reported as a missing required key.
  const Case cases[] = {
      {"get_credential", R"({"key":"login.keyring"})",
       R"x("读取凭据失败: 未知的凭据: login.keyring (可用: session_token, remembered_password)")x"},
      {"set_credential", R"({"key":"remembered_password","email":"","value":"p"})",
       R"("保存凭据失败: 记住的密码需要邮箱")"},
      {"delete_credential", R"({"key":"remembered_password"})",
       R"("invalid args `email` for command `delete_credential`: command delete_credential missing required key email")"},
      {"set_credential", R"({"key":"session_token","value":5})",
       R"("invalid args `value` for command `set_credential`: invalid type: integer `5`, expected a string")"},
      {"get_credential", R"({})",
       R"("invalid args `key` for command `get_credential`: command get_credential missing required key key")"},
  };
  for (const auto& c : cases) {
    auto a = call(c.cmd, c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(a.json, c.error) << c.args;
  }
  // Every case is refused before the set hook is reached, so the map stays empty.
  EXPECT_TRUE(store_.empty());
}

TEST_F(CredentialCommands, TellWhereTheStoreKeepsItsEntries) {
  EXPECT_EQ(call("get_credential_store", "{}").json, R"({"kind":"memory","path":null})");
  {
    // The lock keeps the hook swap from racing the dispatcher's calls.
    std::lock_guard lock(mu_);
    d_->state->platform->credentials.location = [] {
      return platform::CredentialLocation{"file", "/home/u/.config/dayweaver/session-token"};
    };
  }
  EXPECT_EQ(call("get_credential_store", "{}").json,
            R"({"kind":"file","path":"/home/u/.config/dayweaver/session-token"})");
}

TEST(CredentialCommandsWithoutStore, FailWithAClearText) {
  // A default AppState has no platform, so the facility check finds no store and the command
  // answers the unavailable text.
  auto d = make_dispatcher(std::make_shared<AppState>(), 1);
  std::promise<Answer> p;
  dispatch(*d, "get_credential", *parse_json(R"({"key":"session_token"})"),
           [&p](bool ok, std::string json) { p.set_value({ok, std::move(json)}); });
  auto a = p.get_future().get();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, "\"读取凭据失败: 凭据存储不可用\"");
}

}  // namespace
}  // namespace dw

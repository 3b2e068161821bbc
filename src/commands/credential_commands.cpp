// The secrets of the signed-in session: the web service's session token and
// the password of the remembered sign-in. They live in the desktop's
// credential store (the Secret Service; when none answers, the token in an
// owner-only file and the password in memory),
// never in the page's own storage. The page names an entry by a fixed key, so
// it can reach no other secret of the store.
#include <fmt/format.h>

#include "commands/command.h"
#include "records/reader.h"
#include "platform/platform.h"

namespace dw {
namespace {

constexpr std::string_view kSessionToken = "session_token";
constexpr std::string_view kRememberedPassword = "remembered_password";

struct Entry {
  std::string name;     // the store's entry name, empty when refused
  std::string refusal;  // why the key names no entry the page may use
};

// The store's entry name: the session token has one entry, the remembered
// password one per e-mail address. A missing or mistyped argument fails with
// the argument text; a key outside the set is a refusal of the operation.
Result<Entry> entry_of(const CommandContext& ctx, const Json& args) {
  auto key = arg_text(ctx, args, "key");
  if (!key.ok()) return std::move(key).take_error();
  if (*key == kSessionToken) return Entry{std::string(kSessionToken), {}};
  if (*key == kRememberedPassword) {
    auto email = arg_text(ctx, args, "email");
    if (!email.ok()) return std::move(email).take_error();
    if (email->empty()) return Entry{{}, "记住的密码需要邮箱"};
    return Entry{fmt::format("{}:{}", kRememberedPassword, *email), {}};
  }
  return Entry{{}, fmt::format("未知的凭据: {} (可用: {}, {})", quoted_part(*key), kSessionToken, kRememberedPassword)};
}

const platform::CredentialFacility* facility(const CommandContext& ctx) {
  auto* p = ctx.state.platform.get();
  if (!p || !p->credentials.get || !p->credentials.set || !p->credentials.remove) return nullptr;
  return &p->credentials;
}

constexpr const char* kUnavailable = "凭据存储不可用";

Result<Json> get_credential(CommandContext& ctx, const Json& args) {
  auto entry = entry_of(ctx, args);
  if (!entry.ok()) return std::move(entry).take_error();
  if (!entry->refusal.empty()) return err(fmt::format("读取凭据失败: {}", entry->refusal));
  auto* f = facility(ctx);
  if (!f) return err(fmt::format("读取凭据失败: {}", kUnavailable));
  auto value = f->get(entry->name);
  return value ? Json(*value) : Json(nullptr);
}

Result<Json> set_credential(CommandContext& ctx, const Json& args) {
  auto entry = entry_of(ctx, args);
  if (!entry.ok()) return std::move(entry).take_error();
  auto value = arg_text(ctx, args, "value");
  if (!value.ok()) return std::move(value).take_error();
  if (!entry->refusal.empty()) return err(fmt::format("保存凭据失败: {}", entry->refusal));
  auto* f = facility(ctx);
  if (!f) return err(fmt::format("保存凭据失败: {}", kUnavailable));
  if (!f->set(entry->name, *value)) return err("保存凭据失败: 凭据存储拒绝写入");
  return Json(nullptr);
}

Result<Json> delete_credential(CommandContext& ctx, const Json& args) {
  auto entry = entry_of(ctx, args);
  if (!entry.ok()) return std::move(entry).take_error();
  if (!entry->refusal.empty()) return err(fmt::format("删除凭据失败: {}", entry->refusal));
  auto* f = facility(ctx);
  if (!f) return err(fmt::format("删除凭据失败: {}", kUnavailable));
  if (!f->remove(entry->name)) return err("删除凭据失败: 凭据存储拒绝删除");
  return Json(nullptr);
}

// Where the store keeps its entries now, for the account tab to tell the user:
// {kind: "keyring" | "file" | "memory", path: the file or null}.
Result<Json> get_credential_store(CommandContext& ctx, const Json&) {
  auto* p = ctx.state.platform.get();
  platform::CredentialLocation where{"memory", ""};
  if (p && p->credentials.location) where = p->credentials.location();
  Json out = Json::object();
  out["kind"] = where.kind;
  out["path"] = where.path.empty() ? Json(nullptr) : Json(where.path);
  return out;
}

}  // namespace

void register_credential_commands(CommandRegistry& reg) {
  // The e-mail address is read only with the remembered password's key.
  const ArgSpec key = arg::text("key"), email = arg::opt_text("email");
  reg.set("get_credential", {key, email}, get_credential);
  reg.set("set_credential", {key, email, arg::text("value", kLongText)}, set_credential);
  reg.set("delete_credential", {key, email}, delete_credential);
  reg.set("get_credential_store", {}, get_credential_store);
}

}  // namespace dw

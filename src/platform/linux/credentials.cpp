#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/linux/desktop.h"
#include "platform/owner_file.h"

namespace dw::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.dayweaver.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &kSchema;
}

// Without a Secret Service the session token goes to an owner-only file in
// the configuration folder, so that a kept sign-in survives a restart; every
// other entry (the remembered password) lives in memory for this run only.
constexpr const char* kFileKey = "session_token";

fs::path token_file() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    base = "/tmp";
  }
  return base / "dayweaver" / "session-token";
}

struct Fallback {
  std::mutex mu;
  std::map<std::string, std::string> values;
  bool file_failed = false;  // the last file write failed: the token is in memory
  // Where this run last put the session token ("keyring", "file", "memory");
  // empty until it stores or removes one.
  std::string token_in;
};
Fallback& fallback() {
  static Fallback f;
  return f;
}

// Looks the key up in the Secret Service: false when none answers.
bool keyring_lookup(const std::string& key, std::optional<std::string>& out) {
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) {
    g_error_free(error);
    return false;
  }
  out.reset();
  if (value) {
    out = std::string(value);
    secret_password_free(value);
  }
  return true;
}

std::optional<std::string> fallback_get(const std::string& key) {
  std::lock_guard lock(fallback().mu);
  auto it = fallback().values.find(key);
  if (it != fallback().values.end()) return it->second;
  if (key == kFileKey) return read_owner_file(token_file());
  return std::nullopt;
}

void fallback_set(const std::string& key, const std::string& value) {
  std::lock_guard lock(fallback().mu);
  if (key == kFileKey) {
    fallback().file_failed = !write_owner_file(token_file(), value).ok();
    fallback().token_in = fallback().file_failed ? "memory" : "file";
    if (!fallback().file_failed) {
      fallback().values.erase(key);
      return;
    }
  }
  fallback().values[key] = value;
}

}  // namespace

CredentialFacility make_credential_facility() {
  CredentialFacility f;
  f.get = [](const std::string& key) -> std::optional<std::string> {
    std::optional<std::string> value;
    if (!keyring_lookup(key, value)) return fallback_get(key);
    // A token kept in the file while no Secret Service answered still counts.
    if (!value && key == kFileKey) return fallback_get(key);
    return value;
  };
  f.set = [](const std::string& key, const std::string& value) {
    GError* error = nullptr;
    bool ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, ("Dayweaver " + key).c_str(),
                                         value.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
    // A Secret Service that answers may still refuse: no keyring and the
    // prompt to create one cancelled, a locked one left locked.
    if (error || !ok) {
      if (error) g_error_free(error);
      fallback_set(key, value);
      return true;
    }
    if (key == kFileKey) {
      std::lock_guard lock(fallback().mu);
      (void)remove_owner_file(token_file());
      fallback().values.erase(key);
      fallback().token_in = "keyring";
    }
    return true;
  };
  f.remove = [](const std::string& key) {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) g_error_free(error);
    std::lock_guard lock(fallback().mu);
    fallback().values.erase(key);
    if (key == kFileKey) {
      fallback().token_in.clear();
      return remove_owner_file(token_file()).ok();
    }
    return true;
  };
  // Where the session token is, not where it would go: a Secret Service that
  // answers does not mean it took the token.
  f.location = []() -> CredentialLocation {
    {
      std::lock_guard lock(fallback().mu);
      const std::string& in = fallback().token_in;
      if (in == "file") return {"file", token_file().string()};
      if (!in.empty()) return {in, ""};
    }
    // Kept by an earlier run, or none kept yet.
    std::optional<std::string> token;
    const bool keyring = keyring_lookup(kFileKey, token);
    std::lock_guard lock(fallback().mu);
    if (keyring && token) return {"keyring", ""};
    std::error_code ec;
    if (fs::exists(token_file(), ec)) return {"file", token_file().string()};
    if (keyring) return {"keyring", ""};
    if (fallback().file_failed) return {"memory", ""};
    return {"file", token_file().string()};
  };
  return f;
}

}  // namespace dw::platform::linux_backend

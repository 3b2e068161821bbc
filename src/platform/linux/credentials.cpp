#include <libsecret/secret.h>

#include <map>
#include <mutex>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.dayweaver.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &kSchema;
}

// Without a Secret Service the values live in memory for this run only;
// they are never written to disk in clear.
struct Fallback {
  std::mutex mu;
  std::map<std::string, std::string> values;
};
Fallback& fallback() {
  static Fallback f;
  return f;
}

}  // namespace

CredentialFacility make_credential_facility() {
  CredentialFacility f;
  f.get = [](const std::string& key) -> std::optional<std::string> {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) {
      g_error_free(error);
      std::lock_guard lock(fallback().mu);
      auto it = fallback().values.find(key);
      if (it == fallback().values.end()) return std::nullopt;
      return it->second;
    }
    if (!value) return std::nullopt;
    std::string out = value;
    secret_password_free(value);
    return out;
  };
  f.set = [](const std::string& key, const std::string& value) {
    GError* error = nullptr;
    bool ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, ("Dayweaver " + key).c_str(),
                                         value.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) {
      g_error_free(error);
      std::lock_guard lock(fallback().mu);
      fallback().values[key] = value;
      return true;
    }
    return ok;
  };
  f.remove = [](const std::string& key) {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) g_error_free(error);
    std::lock_guard lock(fallback().mu);
    fallback().values.erase(key);
    return true;
  };
  return f;
}

}  // namespace dw::platform::linux_backend

// The application configuration compiled into the program: identity, the one
// window, the content security policy, the local files pages may load, the
// module settings and the command permissions. Built once at start-up into a
// read-only `Context`; nothing is read from a file at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dw::config {

struct Identity {
  std::string product_name;  // also the window title
  std::string version;       // "major.minor.patch"
  int version_major = 0, version_minor = 0, version_patch = 0;
  std::string identifier;    // names the per-user data directory
  std::string description;
  std::string package_name;
};

struct WindowConfig {
  std::string label;
  std::string url;  // application-relative, served from the asset table
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool center = true;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool skip_taskbar = false;
  bool incognito = false;
  bool zoom_hotkeys = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of the two-line minisign public-key file
  bool dialog = false;
};

struct AppConfig {
  Identity identity;
  WindowConfig window;
  // The stored policy; the shell completes it per HTML response.
  std::string csp;
  // Scopes of the local-file protocol, as written in the configuration.
  std::vector<std::string> asset_scope;
  // Anchored regular expression of the addresses the URL-opening module opens.
  std::string shell_open_pattern;
  UpdaterConfig updater;
  // The web service the front end talks to (a configure-time setting).
  std::string web_service_url;
};

// The scheme and host under which the application's own pages are served.
inline constexpr const char* kAppScheme = "dayweaver";
inline constexpr const char* kAppHost = "localhost";
// The local-file protocol (application icons).
inline constexpr const char* kAssetScheme = "asset";
// The update key of a build made without a release key: a placeholder whose
// private half nobody holds, so such a build verifies no update at all.
inline constexpr const char* kPlaceholderUpdateKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDBFNzJDQzlFMDg2MTBFRgpSV1R2RUliZ3lTem5BSHRHNG5EeEFINlpnazhr"
    "cVpsSDJhRXVFTnp6TEVVVFBSZDhxS1dYdlpaMAo=";

// The compiled-in configuration. Pure: the same value on every call.
AppConfig app_config();

// "dayweaver://localhost" — the origin of every page the application serves.
std::string app_origin();

}  // namespace dw::config

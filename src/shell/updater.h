// Self-update: the release manifest, the signed package download and the
// install by versioned folder and symlink switch.
//
// An installed copy lives as
//   <root>/versions/<version>/bin/dayweaver   one folder per installed release
//   <root>/current -> versions/<version>       the release that starts
// and is started through <root>/current/bin/dayweaver. A release is a
// gzip-compressed tar of one such version folder (a VERSION file holding its
// version text, bin/dayweaver), signed with minisign. Nothing of a package is
// unpacked before its signature verifies against the configured key and its
// trusted comment names the offered version and this build's platform, and
// "current" switches only to a program that runs here and answers --version
// with that version.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace dw::shell {

// The kinds of failure (Error::code) the interface names in its own words.
namespace update_error {
inline constexpr const char* kNotInstalled = "not_installed";  // runs from a build folder
inline constexpr const char* kNoReleaseKey = "no_release_key";  // built with the placeholder key
inline constexpr const char* kNetwork = "network";              // the server cannot be reached
inline constexpr const char* kManifest = "manifest";            // the release information is unusable
inline constexpr const char* kNoPackage = "no_package";         // nothing published for this platform
inline constexpr const char* kSignature = "signature";          // the package's signature does not verify
inline constexpr const char* kPlatform = "platform";            // signed for another platform
inline constexpr const char* kVersion = "version";              // holds or answers another version
inline constexpr const char* kBroken = "broken";                // not a release, or its program does not run here
inline constexpr const char* kDisk = "disk";                    // cannot be written here
inline constexpr const char* kBusy = "busy";                    // another transfer runs
inline constexpr const char* kNotOffered = "not_offered";       // not the release the last check offered
}  // namespace update_error

// ---- versions -----------------------------------------------------------------

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; build metadata is dropped
};

Result<SemVer> parse_semver(std::string_view text);
// Semantic-version precedence: negative, zero or positive.
int compare_semver(const SemVer& a, const SemVer& b);

// ---- the manifest ---------------------------------------------------------------

// The key of this build in a manifest's "platforms" map, e.g. "linux-x86_64".
std::string_view update_platform_key();

struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;  // base64 of the minisign signature file
  std::string platform;   // whose package url and signature are (both empty when there is none)
  Json manifest;
};

// Reads a manifest: "version", optional "notes" and "pub_date", and the
// platform's {"url", "signature"} from "platforms", else the top-level pair
// (neither is no failure here; half of the pair is).
Result<Release> read_manifest(std::string_view text, std::string_view platform);

// The update object answered by a check: null unless the release is newer;
// an error when a newer release has no package for this platform.
Result<Json> update_answer(const Release& release, std::string_view current_version);

// The trusted comment release.sh signs, "dayweaver <version> <platform>",
// must name the offered version and this build's platform: the manifest is
// not signed, so only the comment ties a signed package to what it claims.
Status check_trusted_comment(std::string_view trusted, std::string_view version, std::string_view platform);

// https anywhere, plain http only to a loopback address.
Status check_update_url(std::string_view url);

// ---- transfers ------------------------------------------------------------------

struct DownloadEvent {
  enum Kind { Started, Progress, Finished } kind;
  std::optional<std::uint64_t> content_length;  // Started, when announced
  std::uint64_t chunk_length = 0;               // Progress
};
// {"event":"Started","data":{"contentLength":N}} and the like.
std::string download_event_json(const DownloadEvent& e);

struct TransferLimits {
  long connect_timeout_sec = 10;
  long total_timeout_sec = 30;       // 0: none (the stall limit still holds)
  long stall_timeout_sec = 30;       // fails when under 1 byte/s for this long
  std::uint64_t max_bytes = 1 << 20;
};
TransferLimits manifest_limits();
TransferLimits package_limits();

// GETs a manifest: its text, or nothing when the server answers 204 (no release).
Result<std::optional<std::string>> fetch_manifest(const std::string& url, const TransferLimits& limits);

// Streams the body at url into path (created anew), reporting Started,
// Progress per piece and Finished. A failed, short or oversized transfer
// removes the file.
Status download_file(const std::string& url, const std::filesystem::path& path, const TransferLimits& limits,
                     const std::function<void(const DownloadEvent&)>& on_event);

// ---- installing ---------------------------------------------------------------------

struct InstallLayout {
  std::filesystem::path root;
  std::filesystem::path running;  // the version folder the process runs from
};

// The layout the executable runs from; an error when it was not installed
// from a release (a build folder, for example).
Result<InstallLayout> find_install_layout(const std::filesystem::path& executable);

// Runs program --version with no display, no session bus and an empty home
// of its own (so even a program that ignores the flag opens no window and no
// database of the user), and gives its first output line. A program that
// does not start, fails, or has not ended after timeout (it is killed, with
// anything it started) is an error.
Result<std::string> version_answer(const std::filesystem::path& program, std::chrono::milliseconds timeout);

// Unpacks a verified package into versions/<version> and switches "current"
// to it in one rename. The package must hold VERSION equal to version and
// bin/dayweaver, which must answer --version with version within
// answer_timeout. On any failure "current" and the running folder are as they
// were and the new folder is gone.
Status install_package(const InstallLayout& layout, const std::filesystem::path& package, const std::string& version,
                       std::chrono::milliseconds answer_timeout = std::chrono::seconds(30));

// What starts the installed release: <root>/current/bin/dayweaver.
std::filesystem::path installed_executable(const InstallLayout& layout);

// Once a release has started: removes the other version folders, unfinished
// unpacks and leftover downloads. The running and the current folder stay.
void remove_previous_versions(const InstallLayout& layout);

// ---- the module ------------------------------------------------------------------------

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;           // base64 of the minisign public-key file
  std::string current_version;  // the running release
  std::filesystem::path executable;
  std::string platform{update_platform_key()};
  TransferLimits manifest = manifest_limits();
  TransferLimits package = package_limits();
  // Generous: the program loads some two hundred libraries, which takes
  // seconds on a busy machine.
  std::chrono::milliseconds answer_timeout = std::chrono::seconds(30);
};

// What the module keeps between its calls: the release the last check
// offered, the verified package waiting for install, and what to start after
// an install.
class Updater {
 public:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  // The update object, or null when nothing newer is published. Its
  // "cannotInstall" names why this copy cannot install it (a not_installed or
  // no_release_key code), or is null.
  Result<Json> check();
  // Why this copy cannot install any release, or nothing when it can.
  std::optional<Error> install_blocker() const;
  // Downloads and verifies the offered release (version must match it).
  Status download(std::string_view version, const std::function<void(const DownloadEvent&)>& on_event);
  // Installs the package the last download verified.
  Status install(std::string_view version);
  Status download_and_install(std::string_view version, const std::function<void(const DownloadEvent&)>& on_event);

  // The executable to start on relaunch once an install succeeded.
  std::optional<std::filesystem::path> relaunch_target() const;
  const UpdaterSettings& settings() const { return settings_; }

 private:
  Result<Release> offered(std::string_view version) const;

  UpdaterSettings settings_;
  mutable std::mutex mu_;
  std::optional<Release> offered_;
  std::optional<std::filesystem::path> package_;
  std::string package_version_;
  std::optional<std::filesystem::path> relaunch_;
  bool busy_ = false;
};

}  // namespace dw::shell

/*
 * Checks for, downloads, verifies and installs application updates. Updater::check fetches a JSON
 * manifest from each configured endpoint in turn, reads it with read_manifest and ranks versions
 * with update_answer, keeping a newer Release as the offer. download fetches that release's
 * package with libcurl under fixed limits, verifies its minisign signature and signed comment, and
 * keeps the file. install unpacks it into versions/<version>, runs the program with --version, and
 * moves the current link with one rename. The calls must come in that order, and a busy flag lets
 * only one download or install run at a time; offered_, package_ and relaunch_ are shared under
 * mu_.
 */
#include "shell/updater.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app_config.h"
#include "lib/log.h"
#include "records/reader.h"
#include "shell/minisign.h"

// Declared for posix_spawnp in unpack, which hands tar this process's own environment.
extern char** environ;

namespace dw::shell {
namespace fs = std::filesystem;
namespace ue = update_error;

// ---- versions -----------------------------------------------------------------

namespace {

// An empty string is not a number, so empty version parts are refused by the callers.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// ASCII letters, digits and hyphens only, and at least one character, which is the rule for
// pre-release and build identifiers.
bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

// Always returns at least one piece, and empty pieces are kept: "1..2" gives "1", "", "2", and ""
// gives one empty piece. The callers then refuse them as empty identifiers.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    auto at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // Leading zeros such as "01" are refused. At most 19 digits keeps the value below 10^19, which
  // fits in 64 bits, so the loop below cannot overflow.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return false;
  out = 0;
  for (char c : s) out = out * 10 + static_cast<std::uint64_t>(c - '0');
  return true;
}

}  // namespace

// Cuts off the build metadata after '+', checks it and drops it, then takes the pre-release part
// after the first '-', then the three numbers. Example: "1.2.3-rc.1+build.5" gives build "build.5"
// (checked, dropped), pre {"rc", "1"} and core 1, 2, 3. The '+' is removed first, so a hyphen
// inside the build part is never taken for a pre-release.
Result<SemVer> parse_semver(std::string_view text) {
  const std::string bad = "not a semantic version: \"" + std::string(text) + "\"";
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (auto part : split(rest.substr(plus + 1), '.'))
      if (!identifier_chars(part)) return err(bad);
    rest = rest.substr(0, plus);
  }
  SemVer v;
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split(rest.substr(dash + 1), '.')) {
      // A numeric identifier with a leading zero ("01") is refused; "0a" is not numeric and
      // passes.
      if (!identifier_chars(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return err(bad);
      v.pre.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split(rest, '.');
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch))
    return err(bad);
  return v;
}

// Returns -1, 0 or 1. The build metadata plays no part because parse_semver drops it. Example
// order: 1.0.0-alpha < 1.0.0-alpha.1 < 1.0.0-beta < 1.0.0.
int compare_semver(const SemVer& a, const SemVer& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    const bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Two numeric identifiers are compared as numbers through their lengths first: "9" against
      // "10" gives lengths 1 < 2, so -1.
      if (int c = cmp(x.size(), y.size())) return c;  // no leading zeros: longer is larger
      if (int c = cmp(x, y)) return c;
    } else if (xn != yn) {
      return xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    } else if (int c = cmp(x, y)) {
      return c;
    }
  }
  // All shared identifiers are equal, so the longer list ranks higher: "alpha" < "alpha.1".
  return cmp(a.pre.size(), b.pre.size());
}

// ---- the manifest ---------------------------------------------------------------

std::string_view update_platform_key() {
#if defined(__x86_64__)
  // The key comes from the architecture at compile time. It must match the key under "platforms"
  // in the manifest and the third word of the signed comment that check_trusted_comment expects.
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

namespace {

// A missing member and a JSON null count alike. An optional field then reads as an empty string,
// so later code treats empty as absent.
Result<std::string> text_field(const Json& object, std::string_view key, bool required) {
  const Json* v = find_member(object, key);
  if (!v || v->is_null()) {
    if (required) return coded_err(ue::kManifest, "the release manifest has no \"" + std::string(key) + "\"");
    return std::string();
  }
  if (!v->is_string()) return coded_err(ue::kManifest, "the release manifest's \"" + std::string(key) + "\" is not a text");
  return v->get<std::string>();
}

}  // namespace

// version, notes and pub_date come from the top level. url and signature come from
// platforms[platform] when that entry exists, and from the top level otherwise. Example:
// {"version":"1.2.0","platforms":{"linux-x86_64":{"url":"…","signature":"…"}}}.
Result<Release> read_manifest(std::string_view text, std::string_view platform) {
  auto parsed = parse_json(text);
  if (!parsed.ok()) return coded_err(ue::kManifest, "the release manifest is not valid JSON: " + parsed.error());
  if (!parsed->is_object()) return coded_err(ue::kManifest, "the release manifest is not a JSON object");
  const Json& m = *parsed;
  Release r;
  auto version = text_field(m, "version", true);
  if (!version.ok()) return std::move(version).take_error();
  // The version is only checked here and is stored as text; update_answer parses it again to rank
  // it.
  if (auto v = parse_semver(*version); !v.ok())
    return coded_err(ue::kManifest, "the release manifest's version is " + v.error());
  r.version = *version;
  auto notes = text_field(m, "notes", false);
  if (!notes.ok()) return std::move(notes).take_error();
  r.notes = *notes;
  auto date = text_field(m, "pub_date", false);
  if (!date.ok()) return std::move(date).take_error();
  r.pub_date = *date;

  // When "platforms" lacks this platform, source stays the top-level object, so its url and
  // signature are read instead (often both absent, giving no package).
  const Json* source = &m;
  if (const Json* platforms = find_member(m, "platforms"); platforms && !platforms->is_null()) {
    if (!platforms->is_object()) return coded_err(ue::kManifest, "the release manifest's \"platforms\" is not an object");
    const Json* entry = find_member(*platforms, platform);
    if (entry && !entry->is_object())
      return coded_err(ue::kManifest, "the release manifest's entry for " + std::string(platform) + " is not an object");
    if (entry) source = entry;
  }
  // Both fields empty means no package. Exactly one of them empty is refused below as a broken
  // manifest.
  auto url = text_field(*source, "url", false);
  auto signature = text_field(*source, "signature", false);
  if (!url.ok()) return std::move(url).take_error();
  if (!signature.ok()) return std::move(signature).take_error();
  // A manifest without a package for this platform is still read: it is only
  // a failure when its release is newer than the running one.
  if (url->empty() != signature->empty())
    return coded_err(ue::kManifest, "the release manifest has no package for " + std::string(platform));
  r.platform = std::string(platform);
  r.url = *url;
  r.signature = *signature;
  // The whole parsed manifest is kept and handed to the interface as "rawJson".
  r.manifest = std::move(*parsed);
  return r;
}

// Gives JSON null when the offered version is not newer, and otherwise the object the interface
// shows. Example: running 0.1.73 and offered 0.1.75 ranks 1, so the object is built; offered
// 0.1.73 ranks 0, so null.
Result<Json> update_answer(const Release& release, std::string_view current_version) {
  auto current = parse_semver(current_version);
  auto offered = parse_semver(release.version);
  if (!current.ok()) return err("the running version is " + current.error());
  if (!offered.ok()) return coded_err(ue::kManifest, "the release manifest's version is " + offered.error());
  // An older or equal release is never offered: the manifest is not signed,
  // so a stale or forged one must not roll the application back.
  if (compare_semver(*offered, *current) <= 0) return Json(nullptr);
  // Only a newer release needs a package, so a manifest without one is an error only at this
  // point.
  if (release.url.empty()) return coded_err(ue::kNoPackage, "the release manifest has no package for " + release.platform);
  Json out = Json::object();
  out["available"] = true;
  out["currentVersion"] = std::string(current_version);
  out["version"] = release.version;
  // A missing pub_date was read as "" and is sent as null.
  out["date"] = release.pub_date.empty() ? Json(nullptr) : Json(release.pub_date);
  out["body"] = release.notes;
  out["rawJson"] = release.manifest;
  return out;
}

Status check_update_url(std::string_view url) {
  const std::string refused = "updates are fetched over https, or over http from this machine only, not from " +
                              std::string(url);
  // Parsed by the transfer library itself, so the host checked here is the
  // host it would contact.
  CURLU* parsed = curl_url();
  if (!parsed) return coded_err(ue::kManifest, refused);
  const std::string text(url);
  char* scheme = nullptr;
  char* host = nullptr;
  const bool ok = curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                  curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  // The parts are copied before curl_free so that they outlive the parsed handle.
  std::string s = scheme ? scheme : "", h = host ? host : "";
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  if (!ok || h.empty()) return coded_err(ue::kManifest, refused);
  // Scheme and host are lowered so that "HTTPS" or "LocalHost" compare equal.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s == "https") return {};
  if (s != "http") return coded_err(ue::kManifest, refused);
  // The library gives an IPv6 host in brackets, "[::1]", which inet_pton would refuse, so the
  // brackets are stripped first.
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  in_addr v4{};
  in6_addr v6{};
  const bool loopback = h == "localhost" || (inet_pton(AF_INET, h.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
                        (inet_pton(AF_INET6, h.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
  if (!loopback) return coded_err(ue::kManifest, refused);
  return {};
}

// ---- transfers ------------------------------------------------------------------

std::string download_event_json(const DownloadEvent& e) {
  // Builds the event text by hand. Example: Progress with 4096 bytes gives
  // {"event":"Progress","data":{"chunkLength":4096}}, and Started with an unknown size gives
  // "contentLength":null.
  switch (e.kind) {
    case DownloadEvent::Started:
      return e.content_length ? "{\"event\":\"Started\",\"data\":{\"contentLength\":" + std::to_string(*e.content_length) + "}}"
                              : "{\"event\":\"Started\",\"data\":{\"contentLength\":null}}";
    case DownloadEvent::Progress:
      return "{\"event\":\"Progress\",\"data\":{\"chunkLength\":" + std::to_string(e.chunk_length) + "}}";
    // Finished falls out of the switch to the shared return below, and so would any value not
    // listed.
    case DownloadEvent::Finished:
      break;
  }
  return "{\"event\":\"Finished\"}";
}

// A manifest is capped at 1,048,576 bytes and a package at 1,073,741,824. common_options leaves
// the whole-transfer timeout unset when total_timeout_sec is zero.
TransferLimits manifest_limits() { return TransferLimits{10, 30, 30, 1 << 20}; }
TransferLimits package_limits() { return TransferLimits{10, 0, 30, std::uint64_t{1} << 30}; }

namespace {

// Owns one easy handle. Global setup runs once per process through the function-local static. If
// it fails, h stays null and the callers report that the transfer library cannot start.
struct Curl {
  CURL* h;
  Curl() : h(nullptr) {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (ready) h = curl_easy_init();
  }
  ~Curl() {
    if (h) curl_easy_cleanup(h);
  }
};

// The options every update transfer shares: no other protocol, redirects only
// to https, time limits, and failures on HTTP error statuses.
void common_options(CURL* h, const std::string& url, const TransferLimits& limits, char* error_buffer) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects may only go to https. check_update_url sees only the first address, so a loopback
  // http address cannot send the transfer on to plain http elsewhere.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, which matters when transfers run on other
  // threads than the main one.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_sec);
  if (limits.total_timeout_sec > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.total_timeout_sec);
  // A transfer that moves less than 1 byte per second for stall_timeout_sec seconds is aborted.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stall_timeout_sec);
  // HTTP statuses of 400 and up become transfer errors. Statuses such as 204 still reach the
  // status check in fetch_manifest.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Dayweaver-Updater");
}

std::string curl_failure(CURLcode rc, const char* error_buffer) {
  // Prefers the library's detailed message and falls back to the generic text for the code.
  return error_buffer && *error_buffer ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
}

struct TextSink {
  std::string body;
  std::uint64_t max;
  bool too_large = false;
};

// Returning anything other than n makes libcurl abort the transfer with a write error. too_large
// lets the caller report this as an oversized manifest and not as a network fault. Example: with
// max 1,048,576 and 1,048,000 bytes kept, a chunk of 1,000 bytes is refused.
size_t write_text(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > sink->max) {
    sink->too_large = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

// on_event points at the caller's function, which must outlive the transfer. h is read only to
// learn the announced length.
struct FileSink {
  std::FILE* file = nullptr;
  CURL* h = nullptr;
  std::uint64_t received = 0;
  std::uint64_t max = 0;
  bool started = false;
  bool too_large = false;
  bool write_failed = false;
  const std::function<void(const DownloadEvent&)>* on_event = nullptr;

  // Sends Started at most once: on the first chunk, or from download_file after success when the
  // body was empty. A length of -1 means none was announced and leaves content_length unset.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    DownloadEvent e{DownloadEvent::Started};
    if (length >= 0) e.content_length = static_cast<std::uint64_t>(length);
    (*on_event)(e);
  }
};

size_t write_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t n = size * count;
  // Started goes out before the size check, so a refused chunk still follows a Started event.
  // Progress goes out only for bytes actually written.
  sink->start();
  if (sink->received + n > sink->max) {
    sink->too_large = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, sink->file) != n) {
    sink->write_failed = true;
    return 0;
  }
  sink->received += n;
  DownloadEvent e{DownloadEvent::Progress};
  e.chunk_length = n;
  (*sink->on_event)(e);
  return n;
}

std::string size_text(std::uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

// Returns an empty optional for status 204 (nothing published), the body for 200, and an error
// otherwise. The address is checked before any network use.
Result<std::optional<std::string>> fetch_manifest(const std::string& url, const TransferLimits& limits) {
  DW_TRY(check_update_url(url));
  Curl curl;
  if (!curl.h) return coded_err(ue::kNetwork, "cannot fetch the release manifest: the transfer library cannot start");
  char error_buffer[CURL_ERROR_SIZE] = {0};
  TextSink sink{{}, limits.max_bytes};
  common_options(curl.h, url, limits, error_buffer);
  curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, write_text);
  curl_easy_setopt(curl.h, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(curl.h);
  // An oversized body also ends perform with a write error, so too_large is checked first to
  // report the size and not the network.
  if (sink.too_large)
    return coded_err(ue::kManifest, "the release manifest at " + url + " is larger than " + size_text(limits.max_bytes));
  if (rc != CURLE_OK)
    return coded_err(ue::kNetwork, "cannot fetch the release manifest from " + url + ": " + curl_failure(rc, error_buffer));
  long status = 0;
  curl_easy_getinfo(curl.h, CURLINFO_RESPONSE_CODE, &status);
  if (status == 204) return std::optional<std::string>();
  if (status != 200)
    return coded_err(ue::kNetwork, "cannot fetch the release manifest from " + url + ": status " + std::to_string(status));
  return std::optional<std::string>(std::move(sink.body));
}

Status download_file(const std::string& url, const fs::path& path, const TransferLimits& limits,
                     const std::function<void(const DownloadEvent&)>& on_event) {
  DW_TRY(check_update_url(url));
  Curl curl;
  if (!curl.h) return coded_err(ue::kNetwork, "cannot download the update: the transfer library cannot start");
  // "x" fails if the file already exists, and "e" sets close-on-exec (a glibc mode letter), so the
  // descriptor does not leak into spawned programs.
  std::FILE* file = std::fopen(path.c_str(), "wbxe");
  if (!file) return coded_err(ue::kDisk, "cannot write the update package " + path.string() + ": " + std::strerror(errno));
  char error_buffer[CURL_ERROR_SIZE] = {0};
  FileSink sink;
  sink.file = file;
  sink.h = curl.h;
  sink.max = limits.max_bytes;
  sink.on_event = &on_event;
  common_options(curl.h, url, limits, error_buffer);
  curl_easy_setopt(curl.h, CURLOPT_BUFFERSIZE, 64L * 1024);
  curl_easy_setopt(curl.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, write_file);
  curl_easy_setopt(curl.h, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(curl.h);
  // The file is closed before the outcome is classified, so a write error that only shows at close
  // is still caught.
  const bool closed = std::fclose(file) == 0;
  std::string failure, code = ue::kNetwork;
  curl_off_t announced = -1;
  curl_easy_getinfo(curl.h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  // Oversize is found three ways: the write callback's own cap, libcurl refusing an announced size
  // over CURLOPT_MAXFILESIZE_LARGE, or an announced length above the cap. The checks run in order,
  // so size outranks disk faults, which outrank network faults.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED ||
      (announced >= 0 && static_cast<std::uint64_t>(announced) > limits.max_bytes)) {
    failure = "the update package is larger than " + size_text(limits.max_bytes);
    code = ue::kBroken;
  } else if (sink.write_failed || !closed) {
    failure = "cannot write the update package " + path.string() + ": " + std::strerror(errno);
    code = ue::kDisk;
  } else if (rc != CURLE_OK) {
    failure = "cannot download the update from " + url + ": " + curl_failure(rc, error_buffer);
  } else if (announced >= 0 && static_cast<std::uint64_t>(announced) != sink.received) {
    failure = "the update download ended after " + size_text(sink.received) + " of " +
              size_text(static_cast<std::uint64_t>(announced));
  }
  if (!failure.empty()) {
    std::error_code ec;
    // Any failure removes the partial file, so nothing half-written is left under the path.
    fs::remove(path, ec);
    return coded_err(code, failure);
  }
  sink.start();  // an empty body still has a start
  on_event(DownloadEvent{DownloadEvent::Finished});
  return {};
}

// ---- installing ---------------------------------------------------------------------

namespace {

// The layout is <root>/current, a link to versions/<version>. Dot-named .incoming- folders and
// .download- packages are temporaries that remove_previous_versions sweeps later.
constexpr const char* kCurrent = "current";
constexpr const char* kVersions = "versions";
constexpr const char* kIncomingPrefix = ".incoming-";
constexpr const char* kDownloadPrefix = ".download-";

// Reads at most 256 bytes and trims trailing whitespace: "0.1.73\n" gives "0.1.73". A missing file
// gives "", which fails the version comparison.
std::string read_small_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Runs tar without a shell: the arguments are ours, never parsed by one.
Status unpack(const fs::path& package, const fs::path& into) {
  const std::string pkg = package.string(), dir = into.string();
  // --no-same-owner keeps the file owners in the archive from being applied. All three standard
  // streams go to /dev/null, and posix_spawnp finds tar on PATH.
  const char* argv[] = {"tar", "--extract", "--gzip", "--no-same-owner", "--file", pkg.c_str(), "--directory", dir.c_str(),
                        nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, "tar", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return err(std::string("cannot unpack the update: tar cannot start: ") + std::strerror(rc));
  int status = 0;
  // waitpid is retried when a signal interrupts it. Any other wait error ends the unpack without a
  // kBroken code.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return err(std::string("cannot unpack the update: ") + std::strerror(errno));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return coded_err(ue::kBroken, "cannot unpack the update: the package is not a valid archive");
  return {};
}

// Gives 16 hex characters from two 32-bit draws, which keeps temporary names from colliding.
std::string random_suffix() {
  std::random_device rd;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
  return buf;
}

// True once the child has ended, without reaping it: while it is a zombie its
// process-group id cannot be taken by anyone else.
bool child_ended(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped. Under WNOHANG a child still running leaves si_pid at zero,
  // so the result is false. A wait error other than EINTR is taken as ended.
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
    if (errno != EINTR) return true;
  return info.si_pid == pid;
}

}  // namespace

// Runs the program with --version in a bare environment and a temporary home. It reads the first
// line of its output within the timeout, then kills its whole process group and requires exit
// status 0. Example: output "0.1.73\n" gives "0.1.73". The temporary home is removed on every
// return.
Result<std::string> version_answer(const fs::path& program, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const std::string does_not_run = "the program in the update does not run on this computer: ";
  std::string home_text = (fs::temp_directory_path() / "dayweaver-version-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, hence the writable buffer.
  if (!::mkdtemp(home_text.data())) return coded_err(ue::kDisk, "cannot prepare the update's test run: " + std::string(std::strerror(errno)));
  const fs::path home = home_text;
  struct RemoveHome {
    fs::path path;
    ~RemoveHome() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove_home{home};

  // No display, no session bus, a home of its own: a program that ignores
  // --version fails to open its window instead of starting for the user.
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                  "HOME=" + home.string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CACHE_HOME=" + (home / "cache").string(),
                                  "XDG_RUNTIME_DIR=" + home.string(),
                                  "LC_ALL=C.UTF-8"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::string flag = "--version";
  char* argv[] = {path.data(), flag.data(), nullptr};

  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The write end is then duplicated onto fd 1,
  // and the duplicate does not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return coded_err(ue::kDisk, "cannot prepare the update's test run: " + std::string(std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that whatever it starts is ended with it; signals
  // as a fresh process has them.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return coded_err(ue::kBroken, does_not_run + std::strerror(rc));
  }

  const auto deadline = Clock::now() + timeout;
  // Each poll waits at most 1000 ms, and the result is 0 once the deadline has passed, which ends
  // both waiting loops.
  auto left_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1000)) : 0;
  };
  std::string answer;
  for (;;) {
    const int wait_ms = left_ms();
    if (wait_ms == 0) break;
    pollfd p{out[0], POLLIN, 0};
    const int n = ::poll(&p, 1, wait_ms);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    char buf[512];
    const ssize_t got = ::read(out[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the end of its output
    // Stops keeping text after about 4096 bytes but goes on reading, so the child never blocks on
    // a full pipe.
    if (answer.size() < 4096) answer.append(buf, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  // The output can end before the process does, so the loop waits in 5 ms steps until it ends or
  // the deadline passes.
  bool ended = child_ended(pid);
  while (!ended && left_ms() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ended = child_ended(pid);
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  // Reaps the child, whether it ended by itself or by the kill above.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child still running at the deadline is reported as a timeout, even though the kill has since
  // ended it.
  if (!ended)
    return coded_err(ue::kBroken, "the program in the update did not answer --version within " +
                                      std::to_string(timeout.count()) + " ms");
  if (WIFSIGNALED(status))
    return coded_err(ue::kBroken, does_not_run + "--version ended by signal " + std::to_string(WTERMSIG(status)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return coded_err(ue::kBroken, does_not_run + "--version ended with status " + std::to_string(WEXITSTATUS(status)));
  // Only the first line counts, with trailing whitespace removed.
  answer = answer.substr(0, answer.find('\n'));
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  return answer;
}

// Expects the real executable at <root>/versions/<version>/bin/<name>, with <root>/current being a
// link to a directory. Example: /opt/dw/versions/0.1.73/bin/dayweaver gives version folder
// /opt/dw/versions/0.1.73 and root /opt/dw. weakly_canonical resolves links, so a start through
// current/bin lands inside versions.
Result<InstallLayout> find_install_layout(const fs::path& executable) {
  std::error_code ec;
  const fs::path exe = fs::weakly_canonical(executable, ec);
  const fs::path version_dir = exe.parent_path().parent_path();
  const fs::path root = version_dir.parent_path().parent_path();
  const std::string not_installed = "this copy of Dayweaver (" + executable.string() +
                                    ") was not installed from a release, so it cannot update itself";
  if (ec || exe.parent_path().filename() != "bin" || version_dir.parent_path().filename() != kVersions)
    return coded_err(ue::kNotInstalled, not_installed);
  // is_symlink checks the link itself, and is_directory follows it to check where it points.
  if (!fs::is_symlink(root / kCurrent, ec) || !fs::is_directory(root / kCurrent, ec))
    return coded_err(ue::kNotInstalled, not_installed);
  return InstallLayout{root, version_dir};
}

// Goes through the current link, so a relaunch runs whichever version the link names at that
// moment.
fs::path installed_executable(const InstallLayout& layout) { return layout.root / kCurrent / "bin" / "dayweaver"; }

Status install_package(const InstallLayout& layout, const fs::path& package, const std::string& version,
                       std::chrono::milliseconds answer_timeout) {
  // The version becomes a folder name. Empty, '/' and a leading '.' are refused, so it cannot
  // leave versions or take the name of a dot-named temporary.
  if (version.empty() || version.find('/') != std::string::npos || version[0] == '.')
    return coded_err(ue::kManifest, "cannot install the update: \"" + quoted_part(version) + "\" is not a version");
  const fs::path versions = layout.root / kVersions;
  const fs::path incoming = versions / (kIncomingPrefix + version + "-" + random_suffix());
  const fs::path target = versions / version;
  std::error_code ec;
  // Refuses to replace the folder of the running version or the one current names, whether by the
  // same name or by a link.
  if (fs::equivalent(target, layout.running, ec) || fs::equivalent(target, layout.root / kCurrent, ec))
    return coded_err(ue::kVersion, "cannot install the update: version " + version + " is the one in use");

  // Every later failure removes the incoming folder. A message not already starting with "cannot "
  // gets the install prefix.
  auto fail = [&](Error e) -> Status {
    std::error_code ignored;
    fs::remove_all(incoming, ignored);
    if (e.message.rfind("cannot ", 0) != 0) e.message = "cannot install the update: " + e.message;
    return e;
  };
  if (!fs::create_directory(incoming, ec)) return fail(coded_err(ue::kDisk, ec.message()));
  if (Status s = unpack(package, incoming); !s.ok()) return fail(std::move(s).take_error());
  const std::string inside = read_small_file(incoming / "VERSION");
  if (inside != version)
    return fail(coded_err(ue::kVersion, "the package holds version \"" + quoted_part(inside) + "\", not " + version));
  const fs::path exe = incoming / "bin" / "dayweaver";
  // symlink_status refuses a link named bin/dayweaver; only a plain file is accepted.
  if (!fs::is_regular_file(fs::symlink_status(exe, ec))) return fail(coded_err(ue::kBroken, "the package has no bin/dayweaver"));
  if (::access(exe.c_str(), X_OK) != 0) return fail(coded_err(ue::kBroken, "the package's bin/dayweaver is not executable"));
  // The program itself, not only the file beside it, must be the release: an
  // older build packed under a newer VERSION, or one made for another
  // machine, would otherwise become "current" and fail at every later start.
  auto answer = version_answer(exe, answer_timeout);
  if (!answer.ok()) return fail(std::move(answer).take_error());
  if (*answer != version)
    return fail(coded_err(ue::kVersion, "the program in the package answers --version with \"" + quoted_part(*answer) +
                                            "\", not " + version));

  // A folder of this version left by an earlier attempt is replaced.
  fs::remove_all(target, ec);
  // The fully checked folder takes its final name in one rename inside versions.
  fs::rename(incoming, target, ec);
  if (ec) return fail(coded_err(ue::kDisk, ec.message()));

  // The switch is one rename over the old link: a start at any moment finds
  // either the old release or the new one.
  const fs::path next = layout.root / (".current-" + random_suffix());
  fs::create_symlink(fs::path(kVersions) / version, next, ec);
  if (!ec) fs::rename(next, layout.root / kCurrent, ec);
  // If the link cannot be made or moved, current still names the old version, and the new folder
  // is removed with the temporary link.
  if (ec) {
    std::error_code ignored;
    fs::remove(next, ignored);
    fs::remove_all(target, ignored);
    return coded_err(ue::kDisk, "cannot install the update: " + ec.message());
  }
  return {};
}

// Keeps the folders that current and the running program resolve to and removes every other entry
// in versions, including leftover .incoming- folders. It then removes .download- and .current-
// leftovers in root. All errors are ignored.
void remove_previous_versions(const InstallLayout& layout) {
  std::error_code ec;
  const fs::path current = fs::canonical(layout.root / kCurrent, ec);
  if (ec) return;
  const fs::path running = fs::weakly_canonical(layout.running, ec);
  for (const auto& entry : fs::directory_iterator(layout.root / kVersions, ec)) {
    std::error_code e;
    const fs::path p = fs::weakly_canonical(entry.path(), e);
    if (p == current || p == running) continue;
    fs::remove_all(entry.path(), e);
  }
  for (const auto& entry : fs::directory_iterator(layout.root, ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code e;
    if (name.rfind(kDownloadPrefix, 0) == 0 || name.rfind(".current-", 0) == 0) fs::remove(entry.path(), e);
  }
}

Status check_trusted_comment(std::string_view trusted, std::string_view version, std::string_view platform) {
  std::vector<std::string_view> words;
  for (auto word : split(trusted, ' '))
    if (!word.empty()) words.push_back(word);
  const std::string shown = quoted_part(trusted);
  if (words.size() != 3 || words[0] != "dayweaver")
    return coded_err(ue::kSignature, "the signed comment of the update package, \"" + shown + "\", does not name a release");
  if (words[2] != platform)
    return coded_err(ue::kPlatform, "the update package is signed as \"" + shown + "\", a release for another platform than " +
                                        std::string(platform));
  if (words[1] != version)
    return coded_err(ue::kVersion, "the update package is signed as \"" + shown + "\", not as version " + std::string(version));
  return {};
}

// ---- the module ------------------------------------------------------------------------

std::optional<Error> Updater::install_blocker() const {
  // A copy outside the release layout is reported before a missing release key.
  if (auto layout = find_install_layout(settings_.executable); !layout.ok()) return std::move(layout).take_error();
  if (settings_.pubkey == config::kPlaceholderUpdateKey)
    return coded_err(ue::kNoReleaseKey,
                     "this copy of Dayweaver was built without a release key, so it cannot verify or install any update");
  return std::nullopt;
}

// Endpoints are tried in order, and only a failed fetch moves on to the next one. A manifest that
// cannot be read or answered ends the check at once. When every fetch fails, the last failure is
// returned.
Result<Json> Updater::check() {
  if (settings_.endpoints.empty()) return coded_err(ue::kManifest, "no update address is configured");
  Error last_error;
  for (const std::string& endpoint : settings_.endpoints) {
    auto text = fetch_manifest(endpoint, settings_.manifest);
    if (!text.ok()) {
      last_error = std::move(text).take_error();
      continue;
    }
    if (!*text) return Json(nullptr);  // nothing published
    auto release = read_manifest(**text, settings_.platform);
    if (!release.ok()) return std::move(release).take_error();
    auto answer = update_answer(*release, settings_.current_version);
    if (!answer.ok()) return answer;
    if (!answer->is_null()) {
      // Said at once, so that the interface does not offer what must fail.
      auto blocker = install_blocker();
      (*answer)["cannotInstall"] = blocker ? Json(blocker->code) : Json(nullptr);
      std::lock_guard lock(mu_);
      // The offer is replaced only when a newer release is offered. A later check with nothing
      // newer leaves the earlier offer in place.
      offered_ = std::move(*release);
    }
    return answer;
  }
  return last_error;
}

// Returns a copy made under the lock. The version must match the offered text exactly.
Result<Release> Updater::offered(std::string_view version) const {
  std::lock_guard lock(mu_);
  if (!offered_) return coded_err(ue::kNotOffered, "no update was offered: check for updates first");
  if (version != offered_->version)
    return coded_err(ue::kNotOffered, "version \"" + quoted_part(version) + "\" was not offered by the last check (" +
                                          offered_->version + " was)");
  return *offered_;
}

namespace {

// Holds the module's one-transfer-at-a-time flag for a scope.
class BusyGuard {
 public:
  // Tests and sets the flag under the lock. Only the guard that found it clear clears it again, so
  // a refused caller never releases another caller's hold.
  BusyGuard(std::mutex& mu, bool& flag) : mu_(mu), flag_(flag) {
    std::lock_guard lock(mu_);
    held_ = !flag_;
    flag_ = true;
  }
  ~BusyGuard() {
    if (!held_) return;
    std::lock_guard lock(mu_);
    flag_ = false;
  }
  bool held() const { return held_; }

 private:
  std::mutex& mu_;
  bool& flag_;
  bool held_ = false;
};

Error busy_error() { return coded_err(ue::kBusy, "an update is already being downloaded or installed"); }

}  // namespace

// Everything that needs no network is checked first: the busy flag, the offer, blockers, layout,
// key and the signature's base64. A failure there costs no download.
Status Updater::download(std::string_view version, const std::function<void(const DownloadEvent&)>& on_event) {
  BusyGuard busy(mu_, busy_);
  if (!busy.held()) return busy_error();
  auto release = offered(version);
  if (!release.ok()) return std::move(release).take_error();
  if (auto blocker = install_blocker()) return std::move(*blocker);
  auto layout = find_install_layout(settings_.executable);
  if (!layout.ok()) return std::move(layout).take_error();
  auto key = parse_minisign_key_base64(settings_.pubkey);
  if (!key.ok()) return coded_err(ue::kNoReleaseKey, key.error());
  auto signature = decode_base64(release->signature);
  if (!signature.ok()) return coded_err(ue::kManifest, "the update signature in the release manifest is not valid base64");

  // The package goes into the install root under a .download- name with a random suffix, where
  // remove_previous_versions sweeps up any leftover.
  const fs::path package = layout->root / (kDownloadPrefix + release->version + "-" + random_suffix() + ".tar.gz");
  // On failure, download_file has already removed its partial file.
  DW_TRY(download_file(release->url, package, settings_.package, on_event));
  auto refuse = [&](Error e) -> Status {
    std::error_code ec;
    fs::remove(package, ec);
    log::warn(log::kApp, "update " + release->version + " refused: " + e.message);
    return e;
  };
  // Verifies the whole file and gives back the signed comment, which must then name this release
  // and platform.
  auto verified = verify_minisign_file(*key, *signature, package);
  if (!verified.ok()) return refuse(coded_err(ue::kSignature, verified.error()));
  if (Status s = check_trusted_comment(*verified, release->version, settings_.platform); !s.ok())
    return refuse(std::move(s).take_error());
  // A newer verified package replaces an earlier one, whose file is removed.
  std::lock_guard lock(mu_);
  if (package_) {
    std::error_code ec;
    fs::remove(*package_, ec);
  }
  package_ = package;
  package_version_ = release->version;
  return {};
}

// The package is copied under the lock and installed without it, so relaunch_target and the other
// locked calls are not held up by the unpack and the test run.
Status Updater::install(std::string_view version) {
  BusyGuard busy(mu_, busy_);
  if (!busy.held()) return busy_error();
  fs::path package;
  std::string package_version;
  {
    std::lock_guard lock(mu_);
    if (!package_) return coded_err(ue::kNotOffered, "no verified update is downloaded: download it first");
    package = *package_;
    package_version = package_version_;
  }
  if (version != package_version)
    return coded_err(ue::kNotOffered, "version \"" + quoted_part(version) + "\" is not the downloaded update (" +
                                          package_version + " is)");
  auto layout = find_install_layout(settings_.executable);
  if (!layout.ok()) return std::move(layout).take_error();
  Status installed = install_package(*layout, package, package_version, settings_.answer_timeout);
  std::error_code ec;
  // The package file and package_ are cleared whether the install succeeded or not, so a failed
  // install needs a fresh download.
  fs::remove(package, ec);
  std::lock_guard lock(mu_);
  package_.reset();
  if (!installed.ok()) {
    log::warn(log::kApp, "update " + package_version + " refused: " + installed.error());
    return installed;
  }
  // Set only after a successful install, to the path through the current link.
  relaunch_ = installed_executable(*layout);
  log::info(log::kApp, "update " + package_version + " installed; it starts on relaunch");
  return {};
}

// Each step takes and releases the busy flag itself, so install does not find it held by download.
Status Updater::download_and_install(std::string_view version,
                                     const std::function<void(const DownloadEvent&)>& on_event) {
  DW_TRY(download(version, on_event));
  return install(version);
}

// Empty until an install succeeds.
std::optional<fs::path> Updater::relaunch_target() const {
  std::lock_guard lock(mu_);
  return relaunch_;
}

}  // namespace dw::shell

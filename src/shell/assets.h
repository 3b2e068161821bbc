// The front end compiled into the program: a table of brotli-compressed files
// keyed by application path, and the answer to a request of the application's
// own scheme (fallback chain, content type, completed security policy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw::shell {

struct AssetEntry {
  const char* path;            // begins with "/"
  const unsigned char* data;   // one complete brotli stream
  std::size_t size;
};

// Entries sorted by path (byte order) so a lookup is a binary search.
struct AssetTable {
  const AssetEntry* entries = nullptr;
  std::size_t count = 0;
};

// The table generated from the front end's build output at build time.
const AssetTable& embedded_assets();

// The stored entry under exactly `path`, or nullptr.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// Decompresses one entry; nothing when the stream is damaged.
std::optional<std::string> decompress(const AssetEntry& entry);

// The content type of a file kind, by the path's extension.
std::string mime_for_path(std::string_view path);

// Makes the number of one nonce. Injected so tests can see what was issued.
using NonceSource = std::function<std::uint64_t()>;
NonceSource random_nonces();

// What a page's policy is completed from: the stored policy and the digests of
// the scripts the shell itself adds to every page.
struct CspInputs {
  std::string policy;
  std::vector<std::string> script_digests;  // "'sha256-…'"
};

// Placeholders that index.html carries on inline elements (nonce="…").
inline constexpr std::string_view kScriptNoncePlaceholder = "__DW_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__DW_STYLE_NONCE__";

// Replaces the page's nonce placeholders with fresh numbers (one per
// placeholder) and returns the policy header value for that page.
std::string complete_csp(const CspInputs& csp, std::string& page, const NonceSource& nonce);

struct AssetResponse {
  int status = 200;
  std::string mime;
  std::string body;
  std::optional<std::string> csp;  // set on HTML pages only
};

// Answers one request path of the application's scheme. A path that is not in
// the table falls back to path.html, path/index.html and finally index.html,
// so every route of the single-page front end yields the page.
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path, const CspInputs& csp,
                          const NonceSource& nonce);

// "'sha256-<base64>'" of a script text.
std::string sha256_source(std::string_view script);

}  // namespace dw::shell

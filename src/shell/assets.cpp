/*
 * Serves the front end's files from an in-memory table of brotli-compressed entries looked up by
 * path. serve_asset normalizes the request path, tries a few candidate paths, decompresses the
 * first that exists and decodes, and picks a MIME type from the extension. For HTML pages it also
 * replaces nonce placeholders in the page with fresh random numbers and builds the
 * Content-Security-Policy from the base policy, adding those nonces and the script digests.
 * sha256_source makes digest sources of the kind passed in as script digests.
 */
#include "shell/assets.h"

#include <brotli/decode.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "shell/local_files.h"

namespace dw::shell {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only spaces, tabs and newlines are stripped; carriage returns and other whitespace stay.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Replaces every occurrence of placeholder with a fresh number; returns them.
std::vector<std::uint64_t> fill_nonces(std::string& page, std::string_view placeholder, const NonceSource& nonce) {
  std::vector<std::uint64_t> issued;
  std::size_t at = 0;
  while ((at = page.find(placeholder, at)) != std::string::npos) {
    std::uint64_t n = nonce();
    std::string text = std::to_string(n);
    page.replace(at, placeholder.size(), text);
    // Searching resumes after the inserted digits, so each placeholder occurrence costs exactly
    // one nonce and filled text is not scanned again.
    at += text.size();
    issued.push_back(n);
  }
  return issued;
}

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits on ';' into directives and each directive on single spaces, skipping empty parts and the
// empty tokens from repeated spaces; e.g. "default-src 'self'; img-src data:" gives default-src
// with 'self' and img-src with data:.
std::vector<Directive> split_policy(std::string_view policy) {
  std::vector<Directive> out;
  while (!policy.empty()) {
    auto semi = policy.find(';');
    std::string_view part = trim(policy.substr(0, semi));
    // Without another ';' the rest of the policy is used up and the loop ends.
    policy = semi == std::string_view::npos ? std::string_view{} : policy.substr(semi + 1);
    if (part.empty()) continue;
    Directive d;
    std::size_t i = 0;
    while (i < part.size()) {
      auto j = part.find(' ', i);
      std::string_view tok = part.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
      if (!tok.empty()) {
        if (d.name.empty()) d.name = tok;
        else d.sources.emplace_back(tok);
      }
      if (j == std::string_view::npos) break;
      i = j + 1;
    }
    out.push_back(std::move(d));
  }
  return out;
}

// With nothing to add the policy is left untouched; otherwise the directive is created at the end
// if absent, and 'self' is put first unless already listed anywhere in it.
void extend(std::vector<Directive>& policy, std::string_view name, const std::vector<std::uint64_t>& nonces,
            const std::vector<std::string>& digests) {
  if (nonces.empty() && digests.empty()) return;
  auto it = std::find_if(policy.begin(), policy.end(), [&](const Directive& d) { return d.name == name; });
  if (it == policy.end()) {
    policy.push_back(Directive{std::string(name), {}});
    // push_back may have moved the elements, so the iterator is taken afresh at the new last
    // directive.
    it = policy.end() - 1;
  }
  if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
    it->sources.insert(it->sources.begin(), "'self'");
  for (auto n : nonces) it->sources.push_back("'nonce-" + std::to_string(n) + "'");
  for (const auto& d : digests) it->sources.push_back(d);
}

}  // namespace

// Binary search, so the entries must be sorted by path as the build tool writes them; nullptr
// unless an entry has exactly this path, and a table with count 0 finds nothing.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  const AssetEntry* end = table.entries + table.count;
  const AssetEntry* it = std::lower_bound(table.entries, end, path,
                                          [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  return it != end && std::string_view(it->path) == path ? it : nullptr;
}

// The output buffer starts at the compressed size or 64 bytes, whichever is larger, and doubles
// whenever the decoder asks for more room; e.g. a 100-byte entry that expands to 300 bytes grows
// 100, 200, 400 and is trimmed to 300.
std::optional<std::string> decompress(const AssetEntry& entry) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  out.resize(std::max<std::size_t>(entry.size, 64));
  std::size_t avail_in = entry.size;
  const std::uint8_t* next_in = entry.data;
  std::size_t produced = 0;
  BrotliDecoderResult r;
  do {
    if (produced == out.size()) out.resize(out.size() * 2);
    std::size_t avail_out = out.size() - produced;
    std::uint8_t* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + produced;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // produced counts all bytes written so far, recomputed from the room left after each call.
    produced = out.size() - avail_out;
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  // Trailing bytes after the stream mean the entry is not what the build wrote.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  out.resize(produced);
  return out;
}

// The first table entry whose extension ends the lower-cased path wins; unknown extensions get
// application/octet-stream.
std::string mime_for_path(std::string_view path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},      {".js", "text/javascript"},  {".mjs", "text/javascript"},
      {".css", "text/css"},        {".png", "image/png"},       {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},    {".woff", "font/woff"},      {".ttf", "font/ttf"},
      {".json", "application/json"}, {".ico", "image/x-icon"}, {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},     {".webp", "image/webp"},     {".gif", "image/gif"},
      {".txt", "text/plain"},      {".wasm", "application/wasm"}, {".map", "application/json"},
  };
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [ext, type] : kTypes)
    if (ends_with(lower, ext)) return type;
  return "application/octet-stream";
}

NonceSource random_nonces() {
  // If libsodium fails to initialize, every nonce is 0.
  if (sodium_init() < 0) return [] { return std::uint64_t{0}; };  // unreachable on a sane system
  return [] {
    std::uint64_t n;
    randombytes_buf(&n, sizeof n);
    return n;
  };
}

// Example: base policy "default-src 'self'", one script placeholder, nonce 7 and no digests give
// "default-src 'self'; script-src 'self' 'nonce-7'"; directives keep their order, and any new one
// goes last.
std::string complete_csp(const CspInputs& csp, std::string& page, const NonceSource& nonce) {
  auto policy = split_policy(csp.policy);
  auto script_nonces = fill_nonces(page, kScriptNoncePlaceholder, nonce);
  auto style_nonces = fill_nonces(page, kStyleNoncePlaceholder, nonce);
  extend(policy, "script-src", script_nonces, csp.script_digests);
  // Styles get nonces only; digests go to script-src alone.
  extend(policy, "style-src", style_nonces, {});
  std::string out;
  for (const auto& d : policy) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
  }
  return out;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path, const CspInputs& csp,
                          const NonceSource& nonce) {
  // One trailing slash is dropped, an empty path means the index page and a leading slash is
  // added, so "" and "/" both become /index.html.
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');

  // E.g. /stats tries /stats, /stats.html, /stats/index.html, then /index.html; any unknown route
  // gets the root page, and 404 comes only when none of these exists or decodes.
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    const AssetEntry* entry = find_asset(table, candidate);
    if (!entry) continue;
    auto bytes = decompress(*entry);
    if (!bytes) continue;
    AssetResponse r;
    // The MIME type comes from the candidate served, so a fallback to index.html is sent as
    // text/html.
    r.mime = mime_for_path(candidate);
    r.body = std::move(*bytes);
    // Only HTML gets a policy, and filling the nonces rewrites the body in place before it is
    // returned.
    if (ends_with(candidate, ".html")) r.csp = complete_csp(csp, r.body, nonce);
    return r;
  }
  AssetResponse missing;
  missing.status = 404;
  missing.mime = "text/plain";
  missing.body = "not found: " + path;
  return missing;
}

// SHA-256 of the exact script bytes in padded standard base64, as 'sha256-...'; the inline script
// must match byte for byte for a browser to accept it.
std::string sha256_source(std::string_view script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

}  // namespace dw::shell

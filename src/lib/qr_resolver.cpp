/*
 * Fetches a sign-in page, finds the QR-code image path in its HTML and returns that image as a
 * base64 data URL. resolve_qrcode_image drives the steps through an injected HttpFetch.
 * get_following does the redirect hops itself and runs every address through allowed_url before it
 * is requested, so the page, each hop and the image must all be https on kQrcodeHost at the
 * default port. curl_http_get is the libcurl transport: it follows no redirects and reports the
 * redirect target for get_following to check.
 */
#include "lib/qr_resolver.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <sodium.h>

#include <memory>

namespace dw {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/122.0.0.0 "
    "Safari/537.36";
constexpr int kMaxRedirects = 10;

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// URL parsers drop leading and trailing C0 controls and spaces.
std::string_view trim_controls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

// Trims only the six ASCII whitespace characters, unlike trim_controls, which drops every byte up
// to 0x20.
std::string_view trim_white(std::string_view s) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

// Percent-encodes what a browser's URL parser would in each part of a
// reference (path, query, fragment); existing escapes are kept.
std::string encode_reference(std::string_view ref) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Tracks which part of the reference the current byte belongs to; the '?' or '#' that switches
  // part is itself copied unencoded.
  enum { path, query, fragment } part = path;
  for (char ch : ref) {
    auto c = static_cast<unsigned char>(ch);
    if (ch == '?' && part == path) part = query;
    else if (ch == '#' && part != fragment) part = fragment;
    // '%' is never encoded, so "%41" passes through. For example, path "/a b>" becomes
    // "/a%20b%3E", while a single quote stays in the path and becomes %27 only in the query.
    bool encode = c <= 0x20 || c >= 0x7F || ch == '"' || ch == '<' || ch == '>';
    if (part == path) encode = encode || ch == '`' || ch == '{' || ch == '}';
    if (part == query) encode = encode || ch == '\'';
    if (part == fragment) encode = encode || ch == '`';
    if (encode) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so a non-https address reaches the scheme check
// and gets the refusal text rather than a parse error.
constexpr unsigned kUrlFlags = CURLU_URLENCODE | CURLU_NON_SUPPORT_SCHEME;

// Returns an empty string when the part is absent or unreadable, which the checks in allowed_url
// treat as no match, no port and no user.
std::string get_part(CURLU* u, CURLUPart part) {
  char* p = nullptr;
  if (curl_url_get(u, part, &p, 0) != CURLUE_OK || !p) return {};
  std::string out(p);
  curl_free(p);
  return out;
}

bool same_host(std::string_view host) {
  // kQrcodeHost is lowercase, so lowering each host byte makes the match case-insensitive; the
  // size check rejects longer look-alikes such as the host followed by ".evil.example".
  if (host.size() != kQrcodeHost.size()) return false;
  for (std::size_t i = 0; i < host.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(host[i])) != kQrcodeHost[i]) return false;
  return true;
}

// The normalised address when it is https on the sign-in host on the default
// port, else the refusal.
Result<std::string> allowed_url(std::string_view url) {
  UrlHandle u(curl_url());
  if (!u) return err("out of memory");
  std::string text(trim_controls(url));
  if (auto rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), kUrlFlags); rc != CURLUE_OK)
    return err(fmt::format("invalid URL: {}", curl_url_strerror(rc)));
  const std::string scheme = get_part(u.get(), CURLUPART_SCHEME);
  const std::string host = get_part(u.get(), CURLUPART_HOST);
  const std::string port = get_part(u.get(), CURLUPART_PORT);
  const std::string user = get_part(u.get(), CURLUPART_USER);
  // An explicit ":443" is accepted, while any other port or any user part is refused. The returned
  // text is libcurl's normalised form of the address, not the input.
  if (scheme != "https" || !same_host(host) || !(port.empty() || port == "443") || !user.empty())
    return err(fmt::format("refused address outside https://{}: {}", kQrcodeHost, text));
  return get_part(u.get(), CURLUPART_URL);
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// GET with the hops followed here, so each target is checked before it is
// contacted. Returns the final address beside the response.
Result<std::pair<std::string, HttpResponse>> get_following(const HttpFetch& fetch, std::string_view url,
                                                           const std::optional<std::string>& referer) {
  auto current = allowed_url(url);
  if (!current.ok()) return std::move(current).take_error();
  // The first address is checked before any request, and each redirect target before the next
  // request, so an off-host target is never contacted.
  for (int hops = 0;; ++hops) {
    auto response = fetch(HttpRequest{*current, referer});
    if (!response.ok()) return std::move(response).take_error();
    // A redirect status without a target is returned as a final answer, as is every other status,
    // including 4xx and 5xx, which the caller judges.
    if (!is_redirect(response->status) || response->redirect_url.empty())
      return std::pair{std::move(*current), std::move(*response)};
    // With kMaxRedirects at 10, a chain r0 -> r1 -> ... stops here after 11 requests (r0 to r10),
    // leaving r10's redirect unfollowed.
    if (hops == kMaxRedirects) return err(fmt::format("too many redirects ({})", kMaxRedirects));
    current = allowed_url(response->redirect_url);
    if (!current.ok()) return std::move(current).take_error();
  }
}

std::string status_error(long status, const std::string& url) {
  return fmt::format("HTTP status {} for url ({})", status, url);
}

// Invalid byte sequences become U+FFFD, one per maximal invalid prefix.
std::string utf8_lossy(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<unsigned char>(in[i]);
    // Takes the sequence length from the lead byte's high bits, giving 0 for stray continuation
    // bytes 80..BF and for F8..FF. Lead bytes C0, C1 and F5..F7 get a length here but fail the
    // first continuation check.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len != 0 && i + len <= in.size();
    std::size_t good = 1;
    if (len > 1) {
      for (std::size_t k = 1; k < len && i + k < in.size(); ++k) {
        auto b = static_cast<unsigned char>(in[i + k]);
        bool cont = (b & 0xC0) == 0x80;
        if (k == 1) {  // overlongs, surrogates and values past U+10FFFF
          // With the continuation test, the second byte is limited per lead byte: E0 needs A0..BF,
          // ED needs 80..9F, F0 needs 90..BF and F4 needs 80..8F.
          if (c == 0xE0 && b < 0xA0) cont = false;
          if (c == 0xED && b > 0x9F) cont = false;
          if (c == 0xF0 && b < 0x90) cont = false;
          if (c == 0xF4 && b > 0x8F) cont = false;
          if (c < 0xC2 || c > 0xF4) cont = false;
        }
        if (!cont) {
          ok = false;
          break;
        }
        good = k + 1;
      }
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // A well-formed but truncated prefix is replaced as one unit: "E2 82" at the end of the
      // input gives one U+FFFD and skips both bytes. "E0 80" gives one U+FFFD for E0 and another
      // for the lone 80.
      i += (len > 1 && good > 1) ? good : 1;
    }
  }
  return out;
}

std::string base64(std::string_view bytes) {
  if (bytes.empty()) return {};
  // The libsodium length counts the terminating NUL, which resize drops. For example, 4 bytes give
  // 9, leaving "YWJjZA==" for "abcd".
  const std::size_t len = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(len, '\0');
  sodium_bin2base64(out.data(), len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(len - 1);
  return out;
}

// Only printable ASCII and tab pass, so a non-ASCII Content-Type is replaced by the default type,
// while an empty one passes unchanged.
bool printable_header(std::string_view v) {
  for (unsigned char c : v)
    if (!((c >= 0x20 && c <= 0x7E) || c == '\t')) return false;
  return true;
}

struct CurlCapture {
  std::string body;
  std::optional<std::string> content_type;
};

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  static_cast<CurlCapture*>(user)->body.append(data, size * n);
  return size * n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* cap = static_cast<CurlCapture*>(user);
  std::string_view line(data, size * n);
  // A status line starts another response within the same transfer, so a type from an earlier
  // response is dropped.
  if (line.starts_with("HTTP/")) cap->content_type.reset();  // a new response's headers
  constexpr std::string_view name = "content-type:";
  if (line.size() >= name.size()) {
    bool match = true;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) match = false;
    if (match) {
      auto value = line.substr(name.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                                value.back() == '\t'))
        value.remove_suffix(1);
      cap->content_type = std::string(value);
    }
  }
  return size * n;
}

}  // namespace

Result<HttpResponse> curl_http_get(const HttpRequest& request) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return err("failed to initialise the HTTP client");
  CURL* c = curl.get();
  CurlCapture cap;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Only https is allowed by libcurl itself. Redirects are left to get_following so that each
  // target is checked first.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  if (request.referer) curl_easy_setopt(c, CURLOPT_REFERER, request.referer->c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An empty string asks for every encoding libcurl supports, and the body is decoded before
  // on_body sees it.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &cap);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &cap);
  const CURLcode rc = curl_easy_perform(c);
  HttpResponse out;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  if (rc != CURLE_OK) {
    // With no status there is no response to report. Once a status has arrived, a failed transfer
    // still returns the response with body_error set, as with a partial body.
    if (out.status == 0) return err(curl_easy_strerror(rc));
    out.body_error = curl_easy_strerror(rc);
  }
  char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) out.redirect_url = location;
  out.content_type = std::move(cap.content_type);
  out.body = std::move(cap.body);
  return out;
}

std::optional<std::string> extract_qrcode_path(std::string_view html) {
  auto start = html.find("/connect/qrcode/");
  if (start == std::string_view::npos) return std::nullopt;
  auto rest = html.substr(start);
  // Ends at the first double quote even when a single quote comes earlier, and takes the rest of
  // the text when there is no quote at all.
  auto end = rest.find('"');
  if (end == std::string_view::npos) end = rest.find('\'');
  return std::string(rest.substr(0, end));
}

Result<std::string> absolutize_qrcode_url(std::string_view page_url, std::string_view path) {
  path = trim_white(path);
  // Absolute addresses are returned unchecked here; allowed_url refuses an off-host or http one
  // when get_following fetches it.
  if (path.starts_with("http://") || path.starts_with("https://")) return std::string(path);
  if (path.starts_with("//")) return "https:" + std::string(path);
  UrlHandle u(curl_url());
  if (!u) return err("拼接二维码 URL 失败: out of memory");
  std::string base(trim_controls(page_url));
  std::string rel = encode_reference(path);
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, base.c_str(), kUrlFlags);
  if (rc == CURLUE_OK) rc = curl_url_set(u.get(), CURLUPART_URL, rel.c_str(), kUrlFlags);
  if (rc != CURLUE_OK) return err(fmt::format("拼接二维码 URL 失败: {}", curl_url_strerror(rc)));
  return get_part(u.get(), CURLUPART_URL);
}

Result<std::string> resolve_qrcode_image(std::string_view authorize_url, const HttpFetch& fetch) {
  if (trim_white(authorize_url).empty()) return err("authorize_url_empty");

  auto page = get_following(fetch, authorize_url, std::nullopt);
  if (!page.ok()) return err(fmt::format("获取二维码页面失败: {}", page.error()));
  auto& [page_url, page_response] = *page;
  // Only 400..599 count as failures; any other status, including a redirect without a target, goes
  // on to parsing.
  if (page_response.status >= 400 && page_response.status <= 599)
    return err(fmt::format("二维码页面响应异常: {}", status_error(page_response.status, page_url)));
  if (page_response.body_error) return err(fmt::format("读取二维码页面失败: {}", *page_response.body_error));
  const std::string html = utf8_lossy(page_response.body);

  auto path = extract_qrcode_path(html);
  if (!path) return err("qrcode_url_not_found");
  auto image_url = absolutize_qrcode_url(page_url, *path);
  if (!image_url.ok()) return image_url;

  // The page's final address after redirects is both the base for the image path and the Referer
  // of the image request.
  auto image = get_following(fetch, *image_url, page_url);
  if (!image.ok()) return err(fmt::format("获取二维码图片失败: {}", image.error()));
  auto& [final_image_url, image_response] = *image;
  if (image_response.status >= 400 && image_response.status <= 599)
    return err(fmt::format("二维码图片响应异常: {}", status_error(image_response.status, final_image_url)));
  // A missing or non-printable Content-Type falls back to image/png, while an empty one is kept
  // and gives "data:;base64,...".
  const std::string mime = image_response.content_type && printable_header(*image_response.content_type)
                               ? *image_response.content_type
                               : std::string("image/png");
  if (image_response.body_error) return err(fmt::format("读取二维码图片失败: {}", *image_response.body_error));
  return fmt::format("data:{};base64,{}", mime, base64(image_response.body));
}

}  // namespace dw

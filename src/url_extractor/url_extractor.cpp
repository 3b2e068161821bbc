#include "url_extractor/url_extractor.h"

#include "url_extractor/unicode.h"

namespace dw::url_extractor {

const std::vector<std::string_view> BROWSER_PROCESS_NAMES = {
    "chrome", "msedge", "firefox", "brave", "opera", "vivaldi", "arc", "google chrome",
    "microsoft edge", "firefox", "brave browser", "opera", "vivaldi", "arc", "safari",
    // Linux executables of the same browsers.
    "firefox-esr", "firefox-bin", "chromium", "chromium-browser", "google-chrome",
    "google-chrome-stable", "brave-browser", "microsoft-edge", "microsoft-edge-stable",
    "vivaldi-bin", "vivaldi-stable", "opera-stable"};

const std::vector<std::string_view> BROWSER_TITLE_SUFFIXES = {
    " - Google Chrome", " - Microsoft Edge", " - Mozilla Firefox", " - Brave", " - Opera",
    " - Vivaldi", " - Arc", " - Safari", " \u2014 Mozilla Firefox", " \u2014 Google Chrome",
    " \u2014 Microsoft Edge",
    // Chromium names itself in its window titles on Linux.
    " - Chromium"};

bool is_browser_process(std::string_view process_name) {
  std::string name = text::to_lower(process_name);
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  for (std::string_view b : BROWSER_PROCESS_NAMES) {
    if (name == b) return true;
  }
  return false;
}

std::optional<std::string> get_browser_url(const platform::AddressFacility& address,
                                           const platform::WindowSample& window) {
  if (!address.read_address) return std::nullopt;
  std::optional<std::string> text = address.read_address(window);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

namespace {

// A host is made of non-empty labels of letters, digits, '-' and '_' (letters
// and digits of any script, for internationalised names) joined by dots.
bool is_valid_host(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  bool ok = true;
  char32_t prev = 0;
  text::for_each_code_point(host, [&](char32_t cp, std::string_view) {
    if (cp == '.') {
      if (prev == '.') ok = false;
    } else if (cp < 0x80) {
      bool ascii_ok = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
                      cp == '-' || cp == '_';
      if (!ascii_ok) ok = false;
    } else if (cp == U'\uFFFD' || !text::is_alnum(cp)) {
      ok = false;
    }
    prev = cp;
  });
  return ok;
}

// "[...]" holding only what an IPv6 literal (possibly with an embedded IPv4
// part) can hold.
bool is_valid_bracketed(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  for (char c : host.substr(1, host.size() - 2)) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> extract_domain(std::string_view input) {
  std::string s = text::trim(input);
  if (s.empty()) return std::nullopt;
  if (s.rfind("file://", 0) == 0) return std::nullopt;
  if (auto p = s.find("://"); p != std::string::npos) s.erase(0, p + 3);
  if (auto p = s.find_first_of("/?#"); p != std::string::npos) s.resize(p);
  if (auto p = s.find(']'); p != std::string::npos) {
    s.resize(p + 1);
  } else if (auto c = s.find(':'); c != std::string::npos) {
    s.resize(c);
  }
  std::string host = text::trim(s);
  if (host.empty()) return std::nullopt;
  if (host.find('.') != std::string::npos) {
    if (host.front() == '[') {
      if (!is_valid_bracketed(host)) return std::nullopt;
      return text::to_lower(host);
    }
    if (!is_valid_host(host)) return std::nullopt;
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
    if (host.empty()) return std::nullopt;
    return text::to_lower(host);
  }
  if (text::to_lower(host) == "localhost") return std::string("localhost");
  return std::nullopt;
}

std::string extract_page_title(std::string_view title) {
  bool only_suffix = false;
  for (std::string_view suffix : BROWSER_TITLE_SUFFIXES) {
    if (title.size() >= suffix.size() && title.substr(title.size() - suffix.size()) == suffix) {
      std::string rest = text::trim(title.substr(0, title.size() - suffix.size()));
      if (!rest.empty()) return rest;
      only_suffix = true;
    }
  }
  if (only_suffix) return {};
  return text::trim(title);
}

}  // namespace dw::url_extractor

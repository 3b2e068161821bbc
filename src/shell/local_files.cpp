/*
 * Decides which local files and addresses a page may reach. It percent-decodes and encodes asset
 * paths, resolves an asset request to a real file inside the icon folder, keeps a mutex-guarded
 * set of writable paths, and checks addresses against a configured pattern. resolve_local_file
 * decodes the request before anything else, so encoded and plain forms of a path meet the same
 * check.
 */
#include "shell/local_files.h"

#include <regex>
#include <system_error>

#include "records/reader.h"

namespace dw::shell {
namespace fs = std::filesystem;

namespace {
// Gives the value of one hexadecimal digit in either case, or -1 for any other character.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters. A '%' near the end or before non-hex characters is
    // copied unchanged, so "%4" and "%zz" stay as they are.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string percent_encode_path(std::string_view path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // Only letters, digits and -_.~/ pass through. Every other byte becomes %XX, so a space
    // becomes "%20" and '#' becomes "%23".
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Result<fs::path> resolve_local_file(const fs::path& icon_dir, std::string_view request_path) {
  std::string wanted = percent_decode(request_path);
  auto refuse = [&] { return err("asset protocol not configured to allow the path: " + wanted); };
  if (wanted.empty() || wanted.find('\0') != std::string::npos) return refuse();
  std::error_code ec;
  // Both sides are made canonical, so symbolic links and ".." count by where they lead. A link
  // inside the folder that points out is refused, and a link outside that points in is served.
  fs::path root = fs::canonical(icon_dir, ec);
  if (ec) return refuse();
  fs::path real = fs::canonical(fs::path(wanted), ec);
  if (ec || !fs::is_regular_file(real, ec)) return refuse();
  // Compare whole components so "/data/app_icons_evil" is not inside "/data/app_icons".
  auto r = root.begin();
  auto p = real.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == real.end() || *p != *r) return refuse();
  // Every root component has matched; the real path must still have at least one component beyond
  // the root.
  if (p == real.end()) return refuse();
  return real;
}

void WriteScope::admit(const fs::path& path) {
  std::lock_guard lock(mu_);
  // lexically_normal makes "a/./b" and "a/b" the same entry, but it resolves no links, so admits
  // matches only the same normalised spelling.
  paths_.insert(path.lexically_normal());
}

bool WriteScope::admits(const fs::path& path) const {
  std::lock_guard lock(mu_);
  return paths_.count(path.lexically_normal()) != 0;
}

Status check_open_url(std::string_view url, const std::string& pattern) {
  // std::regex matches by recursion, about one stack frame per character: an
  // address of some tens of thousands of characters would exhaust the stack.
  // The addresses the program opens are short; this bound is far above them.
  constexpr std::size_t kMaxUrl = 8192;
  if (url.size() > kMaxUrl)
    return err("Not allowed to open url " + quoted_part(url) + ": longer than " + std::to_string(kMaxUrl) + " bytes");
  std::string u(url);
  bool in_scope = u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0;
  if (!in_scope || !std::regex_match(u, std::regex(pattern, std::regex::ECMAScript)))
    return err("Not allowed to open url " + quoted_part(u));
  return {};
}

}  // namespace dw::shell

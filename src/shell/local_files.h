// What pages may reach on the local machine: the local-file ("asset")
// protocol limited to the application icons, the one file a save dialog
// returned, and the addresses the URL-opening module may open.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/result.h"

namespace dw::shell {

// Decodes %XX escapes; a malformed escape is kept as it is.
std::string percent_decode(std::string_view text);
// Encodes a local path for an "asset://localhost/…" address (keeps '/').
std::string percent_encode_path(std::string_view path);

// The file an asset-protocol request names, when it lies inside `icon_dir`
// after symbolic links and ".." are resolved; otherwise the refusal.
Result<std::filesystem::path> resolve_local_file(const std::filesystem::path& icon_dir, std::string_view request_path);

// The paths the save dialog returned during this run: the only files the page
// may write.
class WriteScope {
 public:
  void admit(const std::filesystem::path& path);
  bool admits(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mu_;
  std::set<std::filesystem::path> paths_;
};

// Whether the URL-opening module may open `url`: the https/http scope and the
// configured anchored pattern. The refusal names the address.
Status check_open_url(std::string_view url, const std::string& pattern);

}  // namespace dw::shell

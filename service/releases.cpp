/*
 * Serves the data folder's releases folder over HTTP. One route gives the manifest and the other
 * any file whose name the pattern admits. Both stream through serve_release_file.
 */
#include "releases.h"

#include <fstream>
#include <memory>

namespace dws {
namespace {

namespace fs = std::filesystem;

fs::path release_dir(const Service& s) { return s.config.data_dir / "releases"; }

// Streams a file of the release folder; the route's pattern admits plain
// file names only, never a path.
void serve_release_file(const Service& s, const std::string& name, httplib::Response& res) {
  const fs::path path = release_dir(s) / name;
  std::error_code ec;
  // A missing path, or one that is not a regular file, gets a 404 with no body.
  const auto size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    res.status = 404;
    return;
  }
  // Shared with the provider so the stream outlives this handler while the response is sent.
  auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*in) {
    res.status = 404;
    return;
  }
  const std::string type = name.size() > 5 && name.substr(name.size() - 5) == ".json" ? "application/json"
                           : name.size() > 7 && name.substr(name.size() - 7) == ".tar.gz" ? "application/gzip"
                                                                                           : "application/octet-stream";
  // Each call seeks to the requested offset and writes at most 64 KiB, so a 200000-byte file takes
  // at least four calls. A read that gets nothing ends the response.
  res.set_content_provider(static_cast<size_t>(size), type, [in](size_t offset, size_t length, httplib::DataSink& sink) {
    char buf[64 * 1024];
    in->seekg(static_cast<std::streamoff>(offset));
    in->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
    const auto got = in->gcount();
    if (got <= 0) return false;
    sink.write(buf, static_cast<size_t>(got));
    return true;
  });
}

}  // namespace

void install_release_routes(Service& s) {
  s.http.Get("/latest.json", [&s](const httplib::Request&, httplib::Response& res) {
    std::error_code ec;
    if (!fs::is_regular_file(release_dir(s) / "latest.json", ec)) {
      res.status = 204;  // nothing published: nothing newer
      return;
    }
    serve_release_file(s, "latest.json", res);
  });
  // The name must start with a letter or digit and cannot hold a slash, so ".hidden" and names
  // that climb out of the folder never match.
  s.http.Get(R"(/releases/([A-Za-z0-9][A-Za-z0-9._+-]*))", [&s](const httplib::Request& req, httplib::Response& res) {
    serve_release_file(s, req.matches[1].str(), res);
  });
}

}  // namespace dws

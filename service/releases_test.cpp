/*
 * Runs a real service on a free loopback port over a temporary data folder and checks the release
 * routes. The manifest route answers 204 before anything is published, then the manifest and an
 * archive come back byte for byte. Paths outside the folder, hidden names and missing files get
 * 404 with none of the files' content.
 */
#include "releases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace dws {
namespace {
namespace fs = std::filesystem;

TEST(Releases, ServesThePublishedReleaseOrNothing) {
  // The process id keeps concurrent runs apart, and removing first clears what an earlier run
  // left.
  const fs::path dir = fs::temp_directory_path() / ("dws-releases-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ServiceConfig config;
  config.data_dir = dir;
  config.hash_cost = minimal_hash_cost();
  auto made = make_service(std::move(config));
  ASSERT_TRUE(made.ok()) << made.error();
  std::unique_ptr<Service> owned = std::move(made).value();
  Service& s = *owned;
  // Port 0 lets the system pick a free port, which bind_service returns.
  auto port = bind_service(s, 0);
  ASSERT_TRUE(port.ok()) << port.error();
  std::thread server([&s] { serve(s); });
  httplib::Client client("127.0.0.1", *port);

  // A new user's service has published nothing: "no release", not a failure.
  auto none = client.Get("/latest.json");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 204);

  fs::create_directories(dir / "releases");
  std::ofstream(dir / "releases" / "latest.json") << R"({"version":"0.1.73"})";
  const std::string archive(200000, 'a');
  std::ofstream(dir / "releases" / "dayweaver-0.1.73-linux-x86_64.tar.gz", std::ios::binary) << archive;
  std::ofstream(dir / "secret.db") << "not for download";
  std::ofstream(dir / "releases" / ".hidden") << "not for download";

  auto manifest = client.Get("/latest.json");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->status, 200);
  EXPECT_EQ(manifest->body, R"({"version":"0.1.73"})");
  auto file = client.Get("/releases/dayweaver-0.1.73-linux-x86_64.tar.gz");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  // The file size that serve_release_file passes to the provider becomes the Content-Length.
  EXPECT_EQ(file->get_header_value("Content-Length"), std::to_string(archive.size()));
  EXPECT_EQ(file->body, archive);
  for (const char* path : {"/releases/../secret.db", "/releases/%2e%2e%2fsecret.db", "/releases/.hidden",
                           "/releases/missing.tar.gz"}) {
    auto refused = client.Get(path);
    ASSERT_TRUE(refused) << path;
    EXPECT_EQ(refused->status, 404) << path;
    EXPECT_EQ(refused->body.find("not for download"), std::string::npos) << path;
  }

  // Stops serve so its thread can be joined, then releases the service before its folder is
  // deleted.
  stop_service(s);
  server.join();
  owned.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dws

// Throwaway minisign key pairs and signatures made by the minisign tool while
// the tests run, a small file toolbox and a loopback server for the update tests.
#pragma once

#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace dw::shell::testing_util {

inline bool have_minisign() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline int sh(const std::string& command) { return std::system(command.c_str()); }

// What a shell command ended with (its status as pclose gives it) and all it
// wrote to its standard output.
struct Outcome {
  int status = -1;
  std::string output;
};

inline Outcome run_shell(const std::string& command) {
  Outcome r;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

// A key pair without a password in dir: <name>.pub, <name>.key.
inline void make_key(const std::filesystem::path& dir, const std::string& name) {
  sh("minisign -G -W -f -p '" + (dir / (name + ".pub")).string() + "' -s '" + (dir / (name + ".key")).string() +
     "' >/dev/null 2>&1");
}

// Signs file with the key; legacy gives the "Ed" form, else the prehashed "ED".
inline std::string sign(const std::filesystem::path& dir, const std::string& key, const std::filesystem::path& file,
                        const std::string& trusted, bool legacy = false) {
  const std::filesystem::path sig = file.string() + ".minisig";
  sh("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (dir / (key + ".key")).string() + "' -m '" +
     file.string() + "' -x '" + sig.string() + "' -t '" + trusted + "' >/dev/null 2>&1");
  return read_file(sig);
}

inline std::string base64(const std::string& bytes) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// A well-formed release key that is not the placeholder one (its private half
// is nobody's): a copy built with it can install, and verifies nothing.
inline std::string some_release_key() {
  std::string raw = "Ed";
  raw += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  raw += std::string(32, '\x11');
  return base64("untrusted comment: minisign public key 0807060504030201\n" + base64(raw) + "\n");
}

inline std::filesystem::path fresh_dir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// An HTTP server on a free loopback port for the test's own routes.
class UpdateServer {
 public:
  UpdateServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~UpdateServer() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& http() { return server_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace dw::shell::testing_util

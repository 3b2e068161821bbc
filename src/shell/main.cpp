#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app_config.h"
#include "shell/app.h"

int main(int argc, char** argv) {
  // Answered before anything starts (no log, no run record, no window, no
  // database): release.sh and the updater ask an unpacked program which
  // release it is before they trust it.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("%s\n", dw::config::app_config().identity.version.c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The key this build verifies updates with (base64 of its minisign
    // public-key file), so that release.sh can refuse to publish a program
    // that would trust another key than the one the release is signed with.
    if (std::string_view(argv[i]) == "--update-key") {
      const std::string key = dw::config::app_config().updater.pubkey;
      if (key == dw::config::kPlaceholderUpdateKey) {
        std::fprintf(stderr, "this copy was built without a release key\n");
        return 1;
      }
      std::printf("%s\n", key.c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  std::exit(dw::run(argc, argv));
}

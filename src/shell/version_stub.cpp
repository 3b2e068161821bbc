// A small stand-in for the application in the release script's tests: it
// answers --version and --update-key like the application does, and does
// nothing else. Its variants are built with another exit status for
// --version (DAYWEAVER_STUB_STATUS) and another update key, or none
// (DAYWEAVER_UPDATE_PUBKEY, from a key header given with -include).
#include <cstdio>
#include <cstring>

#ifndef DAYWEAVER_STUB_STATUS
#define DAYWEAVER_STUB_STATUS 0
#endif

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", DAYWEAVER_STUB_VERSION);
    return DAYWEAVER_STUB_STATUS;
  }
  if (argc == 2 && std::strcmp(argv[1], "--update-key") == 0) {
#ifdef DAYWEAVER_UPDATE_PUBKEY
    std::printf("%s\n", DAYWEAVER_UPDATE_PUBKEY);
    return 0;
#else
    std::fprintf(stderr, "this copy was built without a release key\n");
    return 1;
#endif
  }
  return 2;
}

// A small stand-in for the application in the release script's tests: it
// answers --version like the application does, and does nothing else.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", DAYWEAVER_STUB_VERSION);
    return 0;
  }
  return 2;
}

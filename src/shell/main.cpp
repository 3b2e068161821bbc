#include <cstdlib>

#include "shell/app.h"

int main(int argc, char** argv) { std::exit(dw::run(argc, argv)); }

#include "lib/startup.h"

#include <gtest/gtest.h>

#include <vector>

namespace dw {
namespace {

TEST(Startup, MinimizedFlagIsTheExactWholeArgument) {
  const std::pair<std::vector<const char*>, bool> cases[] = {
      {{"dayweaver"}, false},
      {{"dayweaver", "--minimized"}, true},
      {{"dayweaver", "--x", "--minimized", "--y"}, true},
      {{"--minimized"}, true},
      {{"dayweaver", "--minimized=1"}, false},
      {{"dayweaver", "--Minimized"}, false},
      {{"dayweaver", "-minimized"}, false},
      {{"dayweaver", " --minimized"}, false},
  };
  for (const auto& [args, want] : cases)
    EXPECT_EQ(has_minimized_flag(static_cast<int>(args.size()), args.data()), want) << args.back();
}

}  // namespace
}  // namespace dw

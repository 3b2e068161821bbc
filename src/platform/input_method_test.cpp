/*
 * Checks both functions with tables: XMODIFIERS values against the names they give, and variants
 * of one Chinese X11 situation, with no module and no answering server, that needs the simple
 * context.
 */
#include "platform/input_method.h"

#include <gtest/gtest.h>

namespace dw::platform {
namespace {

TEST(InputMethod, ReadsTheServerNamedByXmodifiers) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"@im=", ""},           {"@im=none", ""},
      {"@im=fcitx", "fcitx"}, {"@im=ibus@foo=bar", "ibus"}, {"@lang=zh@im=kinput2", "kinput2"},
      {"im=ibus", ""},
  };
  // A value without the @ before im=, such as "im=ibus", names no server.
  for (const auto& [value, name] : cases) EXPECT_EQ(xim_server_name(value), name) << value;
}

TEST(InputMethod, AsksForTheSimpleContextOnlyWhereXimWouldBeChosenWithoutAServer) {
  const InputMethodSituation chinese{.user_module = "", .desktop_module = "", .x11 = true,
                                     .ctype_locale = "zh_CN.UTF-8", .xim_server_answers = false};
  EXPECT_TRUE(needs_simple_input(chinese));
  for (const char* locale : {"ja_JP.UTF-8", "ko_KR.UTF-8", "th_TH.UTF-8", "zh_TW", "zh"}) {
    InputMethodSituation s = chinese;
    s.ctype_locale = locale;
    EXPECT_TRUE(needs_simple_input(s)) << locale;
  }
  // Left to GTK: the user's or the desktop's own module, a running server, another
  // display, a language GTK gives the simple context anyway.
  InputMethodSituation s = chinese;
  s.user_module = "xim";
  EXPECT_FALSE(needs_simple_input(s));
  s = chinese;
  s.desktop_module = "ibus";
  EXPECT_FALSE(needs_simple_input(s));
  s = chinese;
  s.xim_server_answers = true;
  EXPECT_FALSE(needs_simple_input(s));
  s = chinese;
  s.x11 = false;
  EXPECT_FALSE(needs_simple_input(s));
  // C and C.UTF-8 reduce to the language C and the empty locale to an empty language, neither of
  // which is in the XIM list; "jam" fails the exact match with ja.
  for (const char* locale : {"en_US.UTF-8", "C", "C.UTF-8", "", "zu_ZA.UTF-8", "jam"}) {
    s = chinese;
    s.ctype_locale = locale;
    EXPECT_FALSE(needs_simple_input(s)) << locale;
  }
}

}  // namespace
}  // namespace dw::platform

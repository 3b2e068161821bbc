// Which input method the toolkit should use when the desktop offers none.
//
// GTK picks its X Input Method module for Chinese, Japanese, Korean and Thai
// locales when neither GTK_IM_MODULE nor the desktop names a module. Without
// an XIM server to talk to, that module stops the window from drawing after
// the first key press, so the program then asks for GTK's simple context.
#pragma once

#include <string>
#include <string_view>

namespace dw::platform {

// The XIM server an XMODIFIERS value names ("@im=fcitx" gives "fcitx");
// empty when it names none (unset, "@im=", "@im=none").
std::string xim_server_name(std::string_view xmodifiers);

struct InputMethodSituation {
  std::string user_module;     // GTK_IM_MODULE as set by the user; empty when unset
  std::string desktop_module;  // the desktop's choice (GtkSettings gtk-im-module); empty when none
  bool x11 = false;            // the display is an X11 one
  std::string ctype_locale;    // the LC_CTYPE locale in force, such as "zh_CN.UTF-8"
  bool xim_server_answers = false;
};

// True when GTK would choose its XIM module and no XIM server answers.
bool needs_simple_input(const InputMethodSituation& s);

// The name of GTK's simple input context.
inline constexpr const char* kSimpleInputModule = "gtk-im-context-simple";

}  // namespace dw::platform

/*
 * Reads the XIM server name out of an XMODIFIERS value and decides, from a snapshot of the
 * environment, whether to force GTK's simple input context.
 */
#include "platform/input_method.h"

#include <array>

namespace dw::platform {

std::string xim_server_name(std::string_view xmodifiers) {
  const std::string_view key = "@im=";
  const auto at = xmodifiers.find(key);
  if (at == std::string_view::npos) return "";
  std::string_view name = xmodifiers.substr(at + key.size());
  // Only the first @im= counts, and the name ends at the next @ modifier, so "@im=ibus@foo=bar"
  // gives "ibus".
  name = name.substr(0, name.find('@'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  if (name.empty() || name == "none") return "";
  return std::string(name);
}

bool needs_simple_input(const InputMethodSituation& s) {
  if (!s.user_module.empty() || !s.desktop_module.empty() || !s.x11 || s.xim_server_answers) return false;
  // The languages GTK's XIM module claims by default.
  static constexpr std::array<std::string_view, 4> kXimLanguages = {"zh", "ja", "ko", "th"};
  const std::string_view locale = s.ctype_locale;
  // The language is the text before the first of _ . @ and must match a list entry exactly, so
  // "zh_TW" gives zh while "jam" matches nothing.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  for (std::string_view l : kXimLanguages)
    if (language == l) return true;
  return false;
}

}  // namespace dw::platform

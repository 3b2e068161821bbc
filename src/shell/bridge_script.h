// The script the shell injects into every page of the application before any
// of the page's own scripts run. It defines window.__DAYWEAVER__ (see
// BRIDGE.md), the one object the front end talks to the native side through.
#pragma once

#include <string>
#include <string_view>

namespace dw::shell {

// The name of the WebKit script message handler the page posts to.
inline constexpr const char* kMessageHandler = "dayweaver";

std::string_view bridge_script();

// The JavaScript that answers invoke `id` (resolve when ok, else reject);
// `payload_json` is JSON text.
std::string reply_script(std::uint64_t id, bool ok, std::string_view payload_json);
// The JavaScript that delivers one event to the page's listeners.
std::string emit_script(std::string_view event, std::string_view payload_json);

}  // namespace dw::shell

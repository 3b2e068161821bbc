// Which processes are web browsers, and what of a browser window is worth
// recording: the host of its address bar and the page title without the
// browser's own suffix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace dw::url_extractor {

// Lower-case process names without extension. The first fifteen are the
// names these browsers have on Windows and macOS; the rest are the names of
// the same browsers' executables on Linux.
extern const std::vector<std::string_view> BROWSER_PROCESS_NAMES;
// Window-title endings of those browsers, tried in this order.
extern const std::vector<std::string_view> BROWSER_TITLE_SUFFIXES;

// True when the process name, lower-cased and without a final ".exe", is one
// of BROWSER_PROCESS_NAMES.
bool is_browser_process(std::string_view process_name);

// The text of the browser window's address bar, or nothing (empty texts and
// every failure of the platform reader are nothing).
std::optional<std::string> get_browser_url(const platform::AddressFacility& address,
                                           const platform::WindowSample& window);

// The lower-case host of an address-bar text, without a leading "www.", or
// nothing when the text does not name a host (a search being typed, a file
// address, a single word other than "localhost", a bracketed IPv6 literal).
std::optional<std::string> extract_domain(std::string_view text);

// The window title without the browser's suffix, trimmed. A title that is
// nothing but a suffix gives the empty text.
std::string extract_page_title(std::string_view window_title);

}  // namespace dw::url_extractor

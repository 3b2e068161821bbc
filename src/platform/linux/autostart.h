// Launch at sign-in on Linux: an XDG autostart desktop entry
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) that starts the
// executable with the given arguments.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "platform/platform.h"

namespace dw::platform::linux_backend {

// Where the entry lives for the current environment.
std::filesystem::path autostart_entry_path();

// The Exec value: the path quoted as the desktop-entry format wants, then args.
Result<std::string> autostart_exec_line(const std::string& exe_path, const std::string& args);

Status write_autostart_entry(const std::filesystem::path& file, const std::string& exe_path, const std::string& args);
// True when the entry exists and the desktop has not switched it off.
Result<bool> autostart_entry_enabled(const std::filesystem::path& file);
// Removes the entry; no entry is success.
Status remove_autostart_entry(const std::filesystem::path& file);

AutostartFacility make_autostart_facility();

}  // namespace dw::platform::linux_backend

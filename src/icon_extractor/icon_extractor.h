// Application icons as PNG files in the app_icons folder of the data
// directory, one per application id; the tracker stores the path in the
// application's row.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dw::icon_extractor {

// The icon file name of an application id: every code point that is not a
// Unicode letter or number and not '-' becomes '_', then ".png".
std::string icon_file_name(std::string_view app_id);

// data_dir/app_icons/<icon_file_name>.
std::filesystem::path icon_file_path(const std::filesystem::path& data_dir, std::string_view app_id);

// The icon file's path for the application, extracting it through the
// platform when no file exists yet (an existing file is reused as it is).
// Every failure gives nothing and, past the folder creation, a log line.
std::optional<std::string> extract_app_icon(const platform::IconFacility& icons, std::string_view app_id,
                                            std::string_view process_name, const std::filesystem::path& data_dir,
                                            const std::optional<std::string>& exe_path);

}  // namespace dw::icon_extractor

// Small secrets kept in a file of their own when the desktop offers no
// keyring: the file is readable and writable by its owner only, in a folder
// only the owner may enter, and replaced whole so that a reader never sees
// half a value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace dw::platform {

// Writes the text to path (mode 0600), creating its folder (mode 0700) when
// missing; an existing folder that others may enter is refused.
Status write_owner_file(const std::filesystem::path& path, const std::string& text);
// The file's text, or nothing when it is missing or others may read it.
std::optional<std::string> read_owner_file(const std::filesystem::path& path);
// Removes the file; a missing file is not an error.
Status remove_owner_file(const std::filesystem::path& path);

}  // namespace dw::platform

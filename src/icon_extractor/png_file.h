// 8-bit RGBA PNG files.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "platform/platform.h"

namespace dw::icon_extractor {

// Writes the bitmap (top-down RGBA) as an 8-bit RGBA PNG, creating or
// truncating the file. The error is the encoder's message.
Status write_png(const std::filesystem::path& path, const platform::Bitmap& bitmap);

// Reads an 8-bit RGBA PNG back (any PNG is converted to RGBA).
Result<platform::Bitmap> read_png(const std::filesystem::path& path);

}  // namespace dw::icon_extractor

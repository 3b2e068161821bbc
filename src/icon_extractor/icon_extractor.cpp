/*
 * Turns an application id into a file name under data_dir/app_icons and, when that file is
 * missing, asks the platform IconFacility for a bitmap and writes it as PNG. extract_app_icon
 * picks either the executable path or a process name containing a slash as the source. It then
 * checks the bitmap, makes a bitmap with no alpha opaque and saves it. An existing file ends the
 * call before the platform is asked.
 */
#include "icon_extractor/icon_extractor.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "icon_extractor/png_file.h"
#include "lib/log.h"
#include "url_extractor/unicode.h"

namespace dw::icon_extractor {

namespace fs = std::filesystem;

std::string icon_file_name(std::string_view app_id) {
  std::string out;
  out.reserve(app_id.size() + 4);
  // Each code point is either appended as its own bytes or replaced by one '_', so "my editor"
  // gives "my_editor" and distinct ids such as "a b" and "a_b" share one file name.
  text::for_each_code_point(app_id, [&](char32_t cp, std::string_view bytes) {
    // U+FFFD becomes '_' explicitly, whatever is_alnum says of it.
    if (cp == '-' || (cp != U'\uFFFD' && text::is_alnum(cp))) {
      out.append(bytes);
    } else {
      out.push_back('_');
    }
  });
  out += ".png";
  return out;
}

fs::path icon_file_path(const fs::path& data_dir, std::string_view app_id) {
  return data_dir / "app_icons" / icon_file_name(app_id);
}

namespace {

std::string quoted(const std::string& s) { return fmt::format("\"{}\"", s); }

}  // namespace

std::optional<std::string> extract_app_icon(const platform::IconFacility& icons, std::string_view app_id,
                                            std::string_view process_name, const fs::path& data_dir,
                                            const std::optional<std::string>& exe_path) {
  const auto target = log::kIconExtractor;
  std::error_code ec;
  fs::path folder = data_dir / "app_icons";
  fs::create_directories(folder, ec);
  // A failed folder creation returns without a log line.
  if (ec) return std::nullopt;
  fs::path out = folder / icon_file_name(app_id);
  // An error from exists counts as no file, so extraction goes on.
  if (fs::exists(out, ec)) return out.string();

  log::debug(target, fmt::format("icon extraction: process='{}', exe_path={}, output={}", process_name,
                                 exe_path ? quoted(*exe_path) : std::string("None"), quoted(out.string())));
  // Without an executable path only a process name that is itself a path can
  // lead to an icon.
  std::string file;
  if (exe_path && !exe_path->empty()) {
    file = *exe_path;
  } else if (process_name.find('/') != std::string_view::npos) {
    file = std::string(process_name);
  } else {
    log::warn(target, fmt::format("icon: no usable exe path for '{}', skipping", process_name));
    return std::nullopt;
  }
  // icon_for may be empty and is tested before it is called.
  if (!icons.icon_for) {
    log::warn(target, fmt::format("icon: no icon source for '{}'", file));
    return std::nullopt;
  }
  std::optional<platform::Bitmap> bitmap = icons.icon_for(file, std::string(process_name));
  if (!bitmap) {
    log::warn(target, fmt::format("icon: no icon found for '{}'", file));
    return std::nullopt;
  }
  if (bitmap->width == 0 || bitmap->height == 0) {
    log::warn(target, fmt::format("icon: invalid bitmap dimensions {}x{} for '{}'", bitmap->width, bitmap->height, file));
    return std::nullopt;
  }
  log::debug(target, fmt::format("icon: bitmap {}x{} for '{}'", bitmap->width, bitmap->height, file));
  // A bitmap that carries no alpha at all (every pixel 0) is an opaque image,
  // not an invisible one.
  bool any_alpha = false;
  // Starting at 3 with a step of 4 visits only the alpha bytes: a 2x2 bitmap of 16 bytes has its
  // alpha at 3, 7, 11 and 15.
  for (std::size_t i = 3; i < bitmap->rgba.size(); i += 4) {
    if (bitmap->rgba[i] != 0) {
      any_alpha = true;
      break;
    }
  }
  // Only an all-zero alpha channel is rewritten; a single non-zero alpha leaves every pixel as it
  // came.
  if (!any_alpha) {
    for (std::size_t i = 3; i < bitmap->rgba.size(); i += 4) bitmap->rgba[i] = 255;
  }
  if (Status st = write_png(out, *bitmap); !st.ok()) {
    log::warn(target, fmt::format("icon: failed to save PNG for '{}': {}", file, st.error()));
    return std::nullopt;
  }
  log::info(target, fmt::format("icon: saved '{}' -> {}", process_name, quoted(out.string())));
  return out.string();
}

}  // namespace dw::icon_extractor

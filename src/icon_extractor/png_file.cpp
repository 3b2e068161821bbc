/*
 * Converts between PNG files and in-memory RGBA bitmaps using libpng's simplified API. write_png
 * checks that the buffer fits the dimensions before encoding. read_png reads the header, asks
 * libpng to convert the image to 8-bit RGBA and decodes it into a freshly sized bitmap.
 */
#include "icon_extractor/png_file.h"

#include <png.h>

#include <cstring>

namespace dw::icon_extractor {

Status write_png(const std::filesystem::path& path, const platform::Bitmap& bitmap) {
  if (bitmap.width == 0 || bitmap.height == 0) return err("empty bitmap");
  // Rows must be tightly packed at four bytes a pixel, since the stride passed below is 0; a 3×2
  // bitmap needs exactly 24 bytes.
  if (bitmap.rgba.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) {
    return err("bitmap size does not match its dimensions");
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = bitmap.width;
  image.height = bitmap.height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, bitmap.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return err(message.empty() ? "PNG encoder failed" : message);
  }
  return {};
}

Result<platform::Bitmap> read_png(const std::filesystem::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return err(image.message);
  // Set after the header is read, so any source format is converted to RGBA and PNG_IMAGE_SIZE
  // gives width×height×4.
  image.format = PNG_FORMAT_RGBA;
  platform::Bitmap b;
  b.width = image.width;
  b.height = image.height;
  b.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, b.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return err(message);
  }
  return b;
}

}  // namespace dw::icon_extractor

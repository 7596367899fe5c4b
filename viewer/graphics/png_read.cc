/*
 * Reads a PNG file into a Screen, one colour number per pixel. libpng's simplified API reads the
 * header, then decodes to three bytes a pixel whatever the file's own format, and each triple is
 * looked up in kPalette. A colour without an exact match fails the whole read, as a libpng error
 * does, with the cause in `reason`.
 */
#include "png_read.h"

#include <cstdint>
#include <cstdio>
#include <png.h>
#include <vector>

std::optional<Screen> read_png(const std::string& path, std::string& reason) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    reason = image.message;
    return std::nullopt;
  }
  // Set before PNG_IMAGE_SIZE, which works out the buffer's size from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    reason = image.message;
    png_image_free(&image);
    return std::nullopt;
  }

  Screen screen;
  screen.width = static_cast<int>(image.width);
  screen.height = static_cast<int>(image.height);
  screen.pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < screen.pixels.size(); ++i) {
    uint32_t colour = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                      static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    int number = 0;
    while (number < 16 && kPalette[number] != colour)
      ++number;
    if (number == 16) {
      char text[96];
      std::snprintf(text, sizeof text, "colour %06X at pixel %zu is not in the palette",
                    static_cast<unsigned>(colour), i);
      reason = text;
      return std::nullopt;
    }
    screen.pixels[i] = static_cast<uint8_t>(number);
  }
  return screen;
}

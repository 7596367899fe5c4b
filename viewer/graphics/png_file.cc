#include "png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace {

bool write_all(int fd, const uint8_t* bytes, size_t size, std::string& reason) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      reason = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_png(int fd, const Screen& screen, std::string& reason) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.width);
  image.height = static_cast<png_uint_32>(screen.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;

  uint8_t colormap[16 * 3];
  for (int i = 0; i < 16; ++i) {
    colormap[3 * i] = static_cast<uint8_t>(kPalette[i] >> 16);
    colormap[3 * i + 1] = static_cast<uint8_t>(kPalette[i] >> 8);
    colormap[3 * i + 2] = static_cast<uint8_t>(kPalette[i]);
  }

  // Encoded whole in memory first, so that a failing file shows up as the
  // system's reason for the write that failed. Without the memory for that,
  // the picture is not written, as for any other reason.
  std::vector<uint8_t> encoded;
  try {
    encoded.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
    return false;
  }
  png_alloc_size_t size = encoded.size();
  if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, screen.pixels.data(), 0,
                                 colormap)) {
    reason = image.message;
    png_image_free(&image);
    return false;
  }
  return write_all(fd, encoded.data(), size, reason);
}

std::optional<Screen> read_png(const std::string& path, std::string& reason) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    reason = image.message;
    return std::nullopt;
  }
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

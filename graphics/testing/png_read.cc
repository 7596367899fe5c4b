/*
 * Decodes a PNG through libpng's simplified API into packed colours, then turns these into colour
 * numbers. Both readers share the decoding and its error text; they part in the second step, where
 * one demands an exact palette match and the other settles for the nearest of the given choices.
 */
#include "png_read.h"

#include <cstdint>
#include <cstdio>
#include <png.h>
#include <vector>

#include "picture_compare.h"

namespace {

// The picture as 0xRRGGBB a pixel, in a Screen's shape.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

std::optional<RgbPicture> read_rgb(const std::string& path, std::string* err) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *err = image.message;
    return std::nullopt;
  }
  // Set once the header is read and before the buffer is sized: PNG_IMAGE_SIZE and the finishing
  // read both go by this format, 3 bytes a pixel whatever the file holds.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    *err = image.message;
    png_image_free(&image);
    return std::nullopt;
  }

  RgbPicture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  // The row stride of 0 above leaves no padding between rows, so bytes 3i to 3i + 2 are pixel i:
  // hex 12, 34, 56 become 0x123456.
  picture.pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                        static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return picture;
}

}  // namespace

std::optional<Screen> read_png(const std::string& path, std::string* err) {
  std::optional<RgbPicture> picture = read_rgb(path, err);
  if (!picture)
    return std::nullopt;
  Screen screen{picture->width, picture->height, std::vector<uint8_t>(picture->pixels.size())};
  for (size_t i = 0; i < screen.pixels.size(); ++i) {
    const uint32_t colour = picture->pixels[i];
    // Ends at 16 when nothing matches; the bound is tested first, so the palette is not read past
    // entry 15.
    int number = 0;
    while (number < 16 && kPalette[number] != colour)
      ++number;
    if (number == 16) {
      char text[96];
      std::snprintf(text, sizeof text, "colour %06X at pixel %zu is not in the palette",
                    static_cast<unsigned>(colour), i);
      *err = text;
      return std::nullopt;
    }
    screen.pixels[i] = static_cast<uint8_t>(number);
  }
  return screen;
}

std::optional<Screen> read_png_nearest(const std::string& path, std::span<const uint8_t> choices,
                                       std::string* err) {
  std::optional<RgbPicture> picture = read_rgb(path, err);
  if (!picture)
    return std::nullopt;
  Screen screen{picture->width, picture->height, std::vector<uint8_t>(picture->pixels.size())};
  for (size_t i = 0; i < screen.pixels.size(); ++i)
    screen.pixels[i] = nearest_colour(picture->pixels[i], choices);
  return screen;
}

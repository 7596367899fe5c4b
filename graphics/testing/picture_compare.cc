/*
 * Measures colours by squared distance over red, green and blue, and pictures pixel by pixel. A
 * differing pixel lowers the same fraction wherever it lies, but counts as far only when at least
 * one picture has no line pixel around it.
 */
#include "picture_compare.h"

#include <algorithm>

uint8_t nearest_colour(uint32_t rgb, std::span<const uint8_t> choices) {
  const auto distance = [rgb](uint8_t number) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
      const int d = static_cast<int>(rgb >> shift & 0xFF) -
                    static_cast<int>(kPalette[number & 15] >> shift & 0xFF);
      sum += d * d;
    }
    return sum;
  };
  // Of equally near colours the first in choices wins; choices must not be empty, as the found
  // element is read.
  return *std::min_element(choices.begin(), choices.end(),
                           [&](uint8_t a, uint8_t b) { return distance(a) < distance(b); });
}

Agreement compare_pictures(const Screen& expected, const Screen& got, uint8_t line_colour) {
  const size_t total = expected.pixels.size();
  if (expected.width != got.width || expected.height != got.height)
    return {0, total};
  const auto near_line = [&](const Screen& picture, int x, int y) {
    // The bounds are clipped to the picture: in one of 8 x 4, pixel (0, 0) looks at 4 places, not
    // 9.
    for (int ny = std::max(0, y - 1); ny <= std::min(picture.height - 1, y + 1); ++ny)
      for (int nx = std::max(0, x - 1); nx <= std::min(picture.width - 1, x + 1); ++nx)
        if (picture.at(nx, ny) == line_colour)
          return true;
    return false;
  };
  size_t differ = 0;
  Agreement result;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.at(x, y) == got.at(x, y))
        continue;
      ++differ;
      if (!near_line(expected, x, y) || !near_line(got, x, y))
        ++result.far;
    }
  }
  // Two empty pictures agree wholly, without a division by zero.
  result.same = total ? static_cast<double>(total - differ) / static_cast<double>(total) : 1.0;
  return result;
}

/*
 * Picks, for each target pixel, the lightest palette number in its block of source pixels, so no
 * colour is ever mixed.
 */
#include "terminal_shrink.h"

#include <algorithm>

int colour_lightness(uint8_t colour) {
  uint32_t rgb = kPalette[colour & 15];
  return static_cast<int>(299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF));
}

namespace {

// The first source pixel of target pixel `i` of `count` across `size`.
int start(int i, int size, int count) {
  // The product is formed in long long so that it can't overflow an int; blocks meet without gap
  // or overlap, as 7 pixels across 3 start at 0, 2 and 4, and the last ends at 7.
  return static_cast<int>(static_cast<long long>(i) * size / count);
}

}  // namespace

Screen shrink_keeping_lines(const Screen& screen, int width, int height) {
  int light[16];
  for (int c = 0; c < 16; ++c)
    light[c] = colour_lightness(static_cast<uint8_t>(c));
  Screen small{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    int y0 = start(y, screen.height, height);
    int y1 = std::max(y0 + 1, start(y + 1, screen.height, height));
    for (int x = 0; x < width; ++x) {
      int x0 = start(x, screen.width, width);
      int x1 = std::max(x0 + 1, start(x + 1, screen.width, width));
      // Only a strictly lighter pixel replaces it, so among equals the first in row order stays.
      uint8_t best = screen.at(x0, y0);
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          if (light[screen.at(sx, sy) & 15] > light[best & 15])
            best = screen.at(sx, sy);
      small.pixels[static_cast<size_t>(y) * width + x] = best;
    }
  }
  return small;
}

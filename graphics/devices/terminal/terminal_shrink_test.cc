#include "terminal_shrink.h"

#include <gtest/gtest.h>

namespace {

Screen blank(int width, int height) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
}

// A line one pixel wide survives any shrinking, where averaging would
// leave a grey a quarter as light or less.
TEST(ShrinkKeepingLines, ThinLinesStay) {
  Screen screen = blank(8, 8);
  for (int y = 0; y < 8; ++y)
    screen.pixels[static_cast<size_t>(y) * 8 + 5] = 15;  // a white column at x 5
  screen.pixels[7 * 8 + 0] = 8;                          // a dark grey dot, bottom left
  Screen small = shrink_keeping_lines(screen, 2, 2);
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 2);
  EXPECT_EQ(small.pixels, (std::vector<uint8_t>{0, 15, 8, 15}));
}

// The lightest colour wins, by how light it looks rather than by its
// number: yellow (14) over light blue (9), light grey (7) over blue (1).
TEST(ShrinkKeepingLines, LightestAsTheEyeSeesIt) {
  struct Case {
    uint8_t a, b, lightest;
  };
  const Case cases[] = {{14, 9, 14}, {1, 7, 7}, {0, 4, 4}, {15, 14, 15}, {0, 0, 0}};
  for (const Case& c : cases) {
    Screen screen{2, 1, {c.a, c.b}};
    EXPECT_EQ(shrink_keeping_lines(screen, 1, 1).pixels[0], c.lightest)
        << int(c.a) << " " << int(c.b);
  }
}

// Unequal shares: every source pixel counts in exactly one target pixel.
TEST(ShrinkKeepingLines, EveryPixelCounted) {
  for (int x = 0; x < 7; ++x) {
    Screen screen = blank(7, 3);
    screen.pixels[static_cast<size_t>(2) * 7 + x] = 15;
    Screen small = shrink_keeping_lines(screen, 3, 1);
    int lit = 0;
    for (uint8_t p : small.pixels)
      lit += p == 15;
    EXPECT_EQ(lit, 1) << x;
  }
}

}  // namespace

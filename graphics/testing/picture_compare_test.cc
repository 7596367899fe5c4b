/*
 * Checks the comparison against small changes to one drawn line, and the colour choice around its
 * thresholds. Each case changes a fresh copy of the same picture in place and states how many
 * pixels differ and how many of those are far.
 */
#include "picture_compare.h"

#include <gtest/gtest.h>

namespace {

// A white line on black, 8 x 4, in row 1.
Screen with_line() {
  Screen screen{8, 4, std::vector<uint8_t>(32, 0)};
  for (int x = 0; x < 8; ++x)
    screen.pixels[8 + x] = 15;
  return screen;
}

void set(Screen& screen, int x, int y, uint8_t colour) {
  screen.pixels[static_cast<size_t>(y) * screen.width + x] = colour;
}

TEST(PictureCompare, LinesMayMoveAPixelAndNothingElseMayDiffer) {
  struct Case {
    const char* name;
    void (*change)(Screen&);
    // Pixels changed out of 32: 2 make same 30 / 32 = 0.9375.
    int differ;
    size_t far;
  };
  // The stray pixel at (3, 3) sees only rows 2 and 3 of expected, which hold no white, so it is
  // far. With the line missing, got has no white at all, so all 8 are far.
  const Case cases[] = {
      {"same", [](Screen&) {}, 0, 0},
      {"line a pixel lower at one end",
       [](Screen& s) {
         set(s, 0, 1, 0);
         set(s, 0, 2, 15);
       },
       2, 0},
      {"line thicker", [](Screen& s) { set(s, 3, 0, 15); }, 1, 0},
      {"stray pixel two rows off the line", [](Screen& s) { set(s, 3, 3, 15); }, 1, 1},
      {"line missing", [](Screen& s) { std::fill(s.pixels.begin() + 8, s.pixels.begin() + 16, 0); },
       8, 8},
      {"another colour beside the line", [](Screen& s) { set(s, 5, 2, 4); }, 1, 0},
  };
  const Screen expected = with_line();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen got = with_line();
    c.change(got);
    const Agreement agreement = compare_pictures(expected, got, 15);
    EXPECT_DOUBLE_EQ(agreement.same, (32.0 - c.differ) / 32.0);
    EXPECT_EQ(agreement.far, c.far);
  }
}

TEST(PictureCompare, SizesDiffer) {
  const Screen expected = with_line();
  // The same 32 pixels in another shape, so only the size check can tell them apart.
  const Screen got{4, 8, expected.pixels};
  const Agreement agreement = compare_pictures(expected, got, 15);
  EXPECT_EQ(agreement.same, 0.0);
  EXPECT_EQ(agreement.far, 32u);
}

TEST(PictureCompare, NearestColour) {
  const uint8_t black_white[] = {0, 15};
  // Each channel is 127 from black and 128 from white, so black just wins.
  EXPECT_EQ(nearest_colour(0x7F7F7F, black_white), 0);
  EXPECT_EQ(nearest_colour(0x808080, black_white), 15);
  const uint8_t colours[] = {0, 1, 2, 4};
  EXPECT_EQ(nearest_colour(0x1010A0, colours), 1);
  EXPECT_EQ(nearest_colour(0x00B000, colours), 2);
  EXPECT_EQ(nearest_colour(0x101010, colours), 0);
}

}  // namespace

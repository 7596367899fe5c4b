#include "view_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(WholeScale, LargestFactorThatFitsBothWays) {
  struct Case {
    int room_width, room_height, width, height, scale;
  };
  const Case cases[] = {
      {1600, 1200, 640, 480, 2},   // exactly twice the height
      {1599, 1200, 640, 480, 2},
      {1920, 1080, 640, 480, 2},   // the height decides
      {1920, 1440, 640, 480, 3},
      {3840, 2160, 640, 480, 4},
      {1280, 959, 640, 480, 1},    // one row short of twice
      {640, 480, 640, 480, 1},
      {500, 400, 640, 480, 1},     // too small for the screen: no factor below 1
      {0, 0, 640, 480, 1},
      {-5, 900, 640, 480, 1},
      {8192, 8192, 8192, 8192, 1},
      {16384, 8192, 320, 200, 40},
      {1000, 1000, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.room_width << "x" << c.room_height << " for "
                                    << c.width << "x" << c.height);
    EXPECT_EQ(whole_scale(c.room_width, c.room_height, c.width, c.height), c.scale);
  }
}

TEST(Place, CentredWithTheOddPixelRightAndBelow) {
  struct Case {
    int window_width, window_height;
    Placement placement;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1600, 1200, {160, 120, 1280, 960}},
      {1281, 961, {0, 0, 1280, 960}},      // the spare pixel goes right and down
      {1283, 963, {1, 1, 1280, 960}},
      {1919, 1440, {319, 240, 1280, 960}}, // wide: the height allows 3, the width 2
      {640, 480, {0, 0, 640, 480}},
      {700, 481, {30, 0, 640, 480}},
      // Smaller than the screen: reduced to the largest size of its shape.
      {639, 479, {0, 0, 638, 479}},
      {600, 400, {33, 0, 533, 400}},
      {320, 480, {0, 120, 320, 240}},
      {1, 1, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
    EXPECT_EQ(place(c.window_width, c.window_height, 640, 480), c.placement);
  }
}

// Screens larger than the desktop, as big grids get them, are reduced whole.
TEST(Place, LargeScreenIsReducedToFit) {
  struct Case {
    int window_width, window_height, width, height;
    Placement placement;
  };
  const Case cases[] = {
      {1280, 1024, 2668, 2001, {0, 32, 1280, 960}},
      {1920, 1080, 2668, 2001, {240, 0, 1440, 1080}},
      {1280, 1024, 8192, 6144, {0, 32, 1280, 960}},
      {1280, 1024, 1336, 1002, {0, 32, 1280, 960}},
      {1280, 1024, 920, 690, {180, 167, 920, 690}},  // fits: shown at its own size
      {1280, 1024, 8192, 8192, {128, 0, 1024, 1024}},
      {1280, 1024, 8000, 200, {0, 496, 1280, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.window_width
                                    << "x" << c.window_height);
    EXPECT_EQ(place(c.window_width, c.window_height, c.width, c.height), c.placement);
  }
}

TEST(KeepInView, FitsCentredElseCoversTheWholeSide) {
  struct Case {
    int at, size, room, kept;
  };
  const Case cases[] = {
      {-50, 100, 300, 100},  // fits: centred wherever it was
      {0, 301, 300, 0},
      {5, 400, 300, 0},      // a gap at the left is closed
      {-150, 400, 300, -100},  // and one at the right
      {-60, 400, 300, -60},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keep_in_view(c.at, c.size, c.room), c.kept) << c.at << " " << c.size;
}

}  // namespace

#include "window_fit.h"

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
      {500, 400, 640, 480, 1},     // too small for the screen: never shrunk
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
      {1280, 960, {2, 0, 0}},
      {1600, 1200, {2, 160, 120}},
      {1281, 961, {2, 0, 0}},      // the spare pixel goes right and down
      {1283, 963, {2, 1, 1}},
      {1919, 1440, {2, 319, 240}}, // wide: the height allows 3, the width 2
      {640, 480, {1, 0, 0}},
      {700, 481, {1, 30, 0}},
      {639, 479, {1, -1, -1}},     // smaller than the screen: the edges are cut evenly
      {600, 400, {1, -20, -40}},
      {1, 1, {1, -320, -240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
    EXPECT_EQ(place(c.window_width, c.window_height, 640, 480), c.placement);
  }
}

}  // namespace

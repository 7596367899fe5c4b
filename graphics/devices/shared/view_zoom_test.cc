#include "view_zoom.h"

#include <gtest/gtest.h>

namespace {

// The 1000 x 1000 grid's screen in a 1280 x 960 window: fitted at 0.48.
const ViewRoom kBig{1280, 960, 2668, 2001};
const Placement kBigWhole{0, 0, 1280, 960};
// The 640 x 480 screen in a 1280 x 960 window: fitted at twice its size.
const ViewRoom kSmall{1280, 960, 640, 480};
const Placement kSmallWhole{0, 0, 1280, 960};

TEST(Zoom, StepsInByQuartersToOneThenByWholeFactorsToEight) {
  Placement view = kBigWhole;
  const int widths[] = {1600, 2000, 2500, 2668, 5336, 8004, 10672, 13340, 16008, 18676, 21344};
  for (int width : widths) {
    view = zoom(view, 1, 640, 480, kBig);
    EXPECT_EQ(view.width, width);
  }
  // At 8 window pixels a screen pixel the wheel goes no further.
  EXPECT_EQ(zoom(view, 1, 640, 480, kBig), view);
  EXPECT_EQ(zoom(view, 5, 640, 480, kBig).width, 21344);
}

TEST(Zoom, WholeFactorsAreCrisp) {
  Placement view = kBigWhole;
  for (int step = 1; step <= 11; ++step) {
    view = zoom(view, 1, 100, 700, kBig);
    const int factor = whole_factor(view, kBig.screen_width, kBig.screen_height);
    if (step >= 4)
      EXPECT_EQ(factor, step - 3) << step;
    else
      EXPECT_EQ(factor, 0) << step;  // reduced: area-averaged
  }
}

TEST(Zoom, OutReturnsToTheWholeScreenAndNoFurther) {
  Placement view = zoom(kBigWhole, 6, 300, 200, kBig);  // 1:1, then 3
  EXPECT_EQ(view.width, 2668 * 3);
  view = zoom(view, -2, 300, 200, kBig);
  EXPECT_EQ(view.width, 2668);
  EXPECT_EQ(zoom(view, -20, 300, 200, kBig), kBigWhole);
  EXPECT_EQ(zoom(kBigWhole, -1, 300, 200, kBig), kBigWhole);
  // Steps out land on the fitted view exactly, even where a step would pass it.
  EXPECT_EQ(zoom(zoom(kBigWhole, 1, 0, 0, kBig), -1, 0, 0, kBig), kBigWhole);
}

TEST(Zoom, SmallScreenStartsFromItsWholeFactor) {
  Placement view = zoom(kSmallWhole, 1, 640, 480, kSmall);
  EXPECT_EQ(view.width, 640 * 3);
  EXPECT_EQ(whole_factor(view, 640, 480), 3);
  EXPECT_EQ(zoom(view, 100, 640, 480, kSmall).width, 640 * 8);
  EXPECT_EQ(zoom(view, -1, 640, 480, kSmall), kSmallWhole);
  // A screen fitted at more than 8 is not zoomed further.
  const ViewRoom tiny{3600, 2400, 320, 200};
  const Placement whole = place(3600, 2400, 320, 200);
  EXPECT_EQ(whole.width, 320 * 11);
  EXPECT_EQ(zoom(whole, 1, 10, 10, tiny), whole);
}

TEST(Zoom, KeepsThePointUnderThePointer) {
  struct Case {
    int pointer_x, pointer_y;
  };
  for (Case c : {Case{640, 480}, Case{400, 300}, Case{1000, 700}}) {
    SCOPED_TRACE(testing::Message() << c.pointer_x << "," << c.pointer_y);
    // Screen pixel under the pointer in the fitted view, and after zooming to 2.
    const double sx = c.pointer_x * 2668.0 / 1280, sy = c.pointer_y * 2001.0 / 960;
    Placement view = zoom(kBigWhole, 5, c.pointer_x, c.pointer_y, kBig);
    ASSERT_EQ(view.width, 2 * 2668);
    EXPECT_NEAR((c.pointer_x - view.left) / 2.0, sx, 1.0);
    EXPECT_NEAR((c.pointer_y - view.top) / 2.0, sy, 1.0);
  }
}

TEST(Zoom, AtTheEdgesKeepsThePictureOverTheWindow) {
  EXPECT_EQ(zoom(kBigWhole, 5, 0, 0, kBig), (Placement{0, 0, 5336, 4002}));
  // The bottom right pixel's point stays under it.
  EXPECT_EQ(zoom(kBigWhole, 5, 1279, 959, kBig), (Placement{-4053, -3039, 5336, 4002}));
  // Zoomed out about the right edge of a picture panned to its left end, the
  // point would leave a gap at the left: the picture is kept over the window.
  const Placement twice{0, -100, 5336, 4002};
  EXPECT_EQ(zoom(twice, -1, 1279, 0, kBig), (Placement{0, -50, 2668, 2001}));
}

TEST(Pan, MovesAsFarAsThePictureCoversTheWindow) {
  const Placement zoomed{-1000, -800, 5336, 4002};
  struct Case {
    int dx, dy;
    Placement moved;
  };
  const Case cases[] = {
      {10, -20, {-990, -820, 5336, 4002}},
      {5000, 5000, {0, 0, 5336, 4002}},
      {-9000, -9000, {1280 - 5336, 960 - 4002, 5336, 4002}},
      {0, 0, zoomed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pan(zoomed, c.dx, c.dy, kBig), c.moved) << c.dx << "," << c.dy;
  // The whole screen, fitted, does not move.
  EXPECT_EQ(pan(kBigWhole, 50, 50, kBig), kBigWhole);
}

TEST(KeepOver, WindowGrownRoundAZoomedPicture) {
  // Zoomed to 1600 x 1200 in a window later made 2000 x 1000: centred across,
  // kept over the window down.
  const Placement view{-100, -150, 1600, 1200};
  EXPECT_EQ(keep_over(view, {2000, 1000, 2668, 2001}), (Placement{200, -150, 1600, 1200}));
  EXPECT_EQ(keep_over(view, {2000, 1100, 2668, 2001}), (Placement{200, -100, 1600, 1200}));
}

TEST(WholeFactor, OnlyEqualWholeFactorsBothWays) {
  EXPECT_EQ(whole_factor({0, 0, 640, 480}, 640, 480), 1);
  EXPECT_EQ(whole_factor({5, 7, 1920, 1440}, 640, 480), 3);
  EXPECT_EQ(whole_factor({0, 0, 1280, 480}, 640, 480), 0);
  EXPECT_EQ(whole_factor({0, 0, 1280, 960}, 2668, 2001), 0);
  EXPECT_EQ(whole_factor({0, 0, 1281, 960}, 640, 480), 0);
}

}  // namespace

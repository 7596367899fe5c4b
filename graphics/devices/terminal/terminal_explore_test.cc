#include "terminal_explore.h"

#include <gtest/gtest.h>

#include "graphics/testing/shape_source.h"

namespace {

// The 640 x 480 screen as braille on a 100 x 40 terminal: a box of 80 x 30
// cells (160 x 120 dots) from cell (10, 5); cells of 8 x 16 pixels for the
// hand.
const ExploreRoom kRoom{{10, 5, 80, 30}, 2, 4, 8, 16};
const ScreenSize kScreen{640, 480};
const ScreenSize kCrosswise{480, 640};
const ViewScreens kScreens{kScreen, kCrosswise, {}};
// A grid of 310 x 230, which a 640 x 480 screen just holds, so that
// turned any way between two sides it gets a larger one.
const ShapeSource kSource(310, 230);

MouseReport report(MouseButton button, int column, int row, bool moved = false,
                   bool pressed = true, bool shift = false) {
  MouseReport r;
  r.button = button;
  r.column = column;
  r.row = row;
  r.moved = moved;
  r.pressed = pressed;
  r.shift = shift;
  return r;
}

class Explore : public ::testing::Test {
 protected:
  TerminalExplore explore{kSource, kScreens};
  int64_t now = 10000;
  bool act(const MouseReport& r) { return explore.act(r, now += 1000, kRoom); }
};

TEST_F(Explore, StartsAtTheFirstPictureFitted) {
  EXPECT_TRUE(explore.first());
  EXPECT_EQ(explore.placement(kRoom), (Placement{0, 0, 160, 120}));
  EXPECT_DOUBLE_EQ(explore.zoom(kRoom), 0.25);
}

TEST_F(Explore, WheelZoomsAboutThePointersCellAndBackOut) {
  // The top left quarter's middle: cell (30, 12) is dot (41, 30).
  ASSERT_TRUE(act(report(MouseButton::kWheelUp, 30, 12)));
  EXPECT_FALSE(explore.first());
  const Placement in = explore.placement(kRoom);
  EXPECT_EQ(in.width, 200);  // a quarter more: 0.3125 dots a pixel
  EXPECT_EQ(in.height, 150);
  // The surface point under the pointer stays under it, within a dot.
  EXPECT_NEAR(41 - in.left, 41 * 1.25, 1);
  EXPECT_NEAR(30 - in.top, 30 * 1.25, 1);
  EXPECT_TRUE(act(report(MouseButton::kWheelDown, 30, 12)));
  EXPECT_TRUE(explore.first());
  // Out from the whole picture changes nothing.
  EXPECT_FALSE(act(report(MouseButton::kWheelDown, 30, 12)));
}

TEST_F(Explore, LeftDragPansByTheCellsMoved) {
  for (int i = 0; i < 4; ++i)
    act(report(MouseButton::kWheelUp, 50, 20));
  const Placement before = explore.placement(kRoom);
  act(report(MouseButton::kLeft, 50, 20));
  ASSERT_TRUE(act(report(MouseButton::kLeft, 47, 21, true)));
  const Placement after = explore.placement(kRoom);
  EXPECT_EQ(after.left, before.left - 3 * 2);
  EXPECT_EQ(after.top, before.top + 4);
  EXPECT_EQ(after.width, before.width);
  // A drag of the whole picture, fitted, moves nothing.
  TerminalExplore fitted(kSource, kScreens);
  fitted.act(report(MouseButton::kLeft, 50, 20), 0, kRoom);
  EXPECT_FALSE(fitted.act(report(MouseButton::kLeft, 40, 20, true), 50, kRoom));
}

// Across, the window's dial in the hand's pixels: 8 a cell, resting on
// the south for 20, turning through the degrees for 80, resting on the
// east from 100 to 140.
TEST_F(Explore, RightDragTurnsByTheDialInTheHandsPixels) {
  act(report(MouseButton::kRight, 20, 20));
  // 2 cells, 16 pixels: still on the south.
  EXPECT_FALSE(act(report(MouseButton::kRight, 22, 20, true)));
  EXPECT_EQ(explore.side(), Side::kSouth);
  // 3 cells, 24 pixels: 4 pixels into the turning, 4 degrees.
  ASSERT_TRUE(act(report(MouseButton::kRight, 23, 20, true)));
  EXPECT_EQ(explore.side(), Side::kSouth);
  EXPECT_EQ(explore.turn(), 4);
  EXPECT_FALSE(explore.first());
  // Between two sides, the screen the turned grid gets.
  EXPECT_EQ(explore.side_screen(), turned_screen(kSource, Side::kSouth, 4, kScreens));
  EXPECT_NE(explore.side_screen(), kScreen);
  EXPECT_TRUE(explore.fitted());
  // 7 cells, 56 pixels: 40 degrees; 12, 96 pixels: 85.
  ASSERT_TRUE(act(report(MouseButton::kRight, 27, 20, true)));
  EXPECT_EQ(explore.turn(), 40);
  ASSERT_TRUE(act(report(MouseButton::kRight, 32, 20, true)));
  EXPECT_EQ(explore.turn(), 85);
  // 13 to 17 cells, 104 to 136 pixels: resting on the east, its screen
  // the crosswise one; on through the rest nothing changes.
  ASSERT_TRUE(act(report(MouseButton::kRight, 33, 20, true)));
  EXPECT_EQ(explore.side(), Side::kEast);
  EXPECT_EQ(explore.turn(), 0);
  EXPECT_EQ(explore.side_screen(), kCrosswise);
  for (int column = 34; column <= 37; ++column)
    EXPECT_FALSE(act(report(MouseButton::kRight, column, 20, true))) << column;
  // Back to the left past the rest: degrees on from the south again.
  ASSERT_TRUE(act(report(MouseButton::kRight, 30, 20, true)));
  EXPECT_EQ(explore.side(), Side::kSouth);
  EXPECT_EQ(explore.turn(), 67);
}

TEST_F(Explore, RightDragLiftsAndTheDialStaysBetweenDrags) {
  act(report(MouseButton::kRight, 20, 20));
  ASSERT_TRUE(act(report(MouseButton::kRight, 27, 20, true)));
  EXPECT_EQ(explore.turn(), 40);
  // A cell up is 16 pixels: a notch higher, the turn as it is.
  ASSERT_TRUE(act(report(MouseButton::kRight, 27, 19, true)));
  EXPECT_FLOAT_EQ(explore.height(), 1.1f);
  EXPECT_EQ(explore.turn(), 40);
  // Let go and pressed again elsewhere: the dial goes on from where it
  // was, the height's rest is gone.
  act(report(MouseButton::kRight, 27, 19, false, false));
  act(report(MouseButton::kRight, 60, 10));
  ASSERT_TRUE(act(report(MouseButton::kRight, 61, 10, true)));
  EXPECT_EQ(explore.turn(), 49);
}

// A first picture between two sides: its turn is where the dial starts,
// a drag up or down alone keeps its part of a degree, and a drag across
// turns on from it.
TEST_F(Explore, FirstPictureBetweenTwoSides) {
  const ShapeSource turned(310, 230, Side::kEast, 30.5);
  const ScreenSize first = turned_screen(turned, Side::kEast, 30.5, {{}, {}, {}});
  TerminalExplore e(turned, {first, kCrosswise, {}});
  EXPECT_EQ(e.side_screen(), first);
  EXPECT_TRUE(e.first());
  int64_t at = 0;
  e.act(report(MouseButton::kRight, 20, 20), at += 1000, kRoom);
  ASSERT_TRUE(e.act(report(MouseButton::kRight, 20, 19, true), at += 1000, kRoom));
  EXPECT_EQ(e.turn(), 30.5);
  ASSERT_TRUE(e.act(report(MouseButton::kRight, 21, 19, true), at += 1000, kRoom));
  EXPECT_EQ(e.side(), Side::kEast);
  EXPECT_EQ(e.turn(), 40);
  // The east itself, on the screen its grid gets rather than the first
  // picture's crosswise one.
  ASSERT_TRUE(e.act(report(MouseButton::kRight, 13, 19, true), at += 1000, kRoom));
  EXPECT_EQ(e.side(), Side::kEast);
  EXPECT_EQ(e.turn(), 0);
  EXPECT_EQ(e.side_screen(), screen_size_for({230, 310}));
  // A double click gives the first turn back.
  e.act(report(MouseButton::kLeft, 50, 20), at += 1000, kRoom);
  ASSERT_TRUE(e.act(report(MouseButton::kLeft, 50, 20), at += 100, kRoom));
  EXPECT_TRUE(e.first());
  EXPECT_EQ(e.turn(), 30.5);
  EXPECT_EQ(e.side_screen(), first);
}

TEST_F(Explore, ShiftWheelChangesTheHeightOnly) {
  ASSERT_TRUE(act(report(MouseButton::kWheelUp, 50, 20, false, true, true)));
  EXPECT_FLOAT_EQ(explore.height(), 1.25f);
  EXPECT_TRUE(explore.fitted());
  EXPECT_FALSE(explore.first());
  ASSERT_TRUE(act(report(MouseButton::kWheelDown, 50, 20, false, true, true)));
  EXPECT_FLOAT_EQ(explore.height(), 1.0f);
}

TEST_F(Explore, DoubleClickGivesTheFirstViewBack) {
  act(report(MouseButton::kWheelUp, 50, 20));
  act(report(MouseButton::kRight, 20, 20));
  act(report(MouseButton::kRight, 60, 20, true));
  ASSERT_FALSE(explore.first());
  // Two presses too far apart in time, then in place, are no double click.
  EXPECT_FALSE(explore.act(report(MouseButton::kLeft, 50, 20), 0, kRoom));
  EXPECT_FALSE(explore.act(report(MouseButton::kLeft, 50, 20), kDoubleClickMs + 1, kRoom));
  EXPECT_FALSE(explore.act(report(MouseButton::kLeft, 53, 20), kDoubleClickMs + 2, kRoom));
  EXPECT_FALSE(explore.first());
  // Pressed, let go and pressed again soon at the same cell.
  explore.act(report(MouseButton::kLeft, 50, 20), 5000, kRoom);
  explore.act(report(MouseButton::kLeft, 50, 20, false, false), 5050, kRoom);
  EXPECT_TRUE(explore.act(report(MouseButton::kLeft, 51, 20), 5100, kRoom));
  EXPECT_TRUE(explore.first());
  EXPECT_EQ(explore.side(), Side::kSouth);
  EXPECT_EQ(explore.turn(), 0);
  EXPECT_EQ(explore.side_screen(), kScreen);
  // The dial is back on the first turn: 3 cells right are 4 degrees again.
  explore.act(report(MouseButton::kRight, 20, 20), 5200, kRoom);
  EXPECT_TRUE(explore.act(report(MouseButton::kRight, 23, 20, true), 5300, kRoom));
  EXPECT_EQ(explore.turn(), 4);
  explore.act(report(MouseButton::kLeft, 50, 20), 6000, kRoom);
  EXPECT_TRUE(explore.act(report(MouseButton::kLeft, 50, 20), 6100, kRoom));
  // Already first: a double click changes nothing.
  explore.act(report(MouseButton::kLeft, 50, 20), 7000, kRoom);
  EXPECT_FALSE(explore.act(report(MouseButton::kLeft, 50, 20), 7100, kRoom));
}

TEST_F(Explore, OtherReportsChangeNothing) {
  for (const MouseReport& r :
       {report(MouseButton::kNone, 40, 20, true), report(MouseButton::kMiddle, 40, 20),
        report(MouseButton::kWheelLeft, 40, 20), report(MouseButton::kLeft, 40, 20, false, false)})
    EXPECT_FALSE(act(r));
  EXPECT_TRUE(explore.first());
}

}  // namespace

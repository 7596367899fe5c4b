#include "terminal_explore.h"

#include <gtest/gtest.h>

namespace {

// The 640 x 480 screen as braille on a 100 x 40 terminal: a box of 80 x 30
// cells (160 x 120 dots) from cell (10, 5); cells of 8 x 16 pixels for the
// hand.
const ExploreRoom kRoom{{10, 5, 80, 30}, 2, 4, 8, 16};
const ScreenSize kScreen{640, 480};
const ScreenSize kCrosswise{480, 640};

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
  TerminalExplore explore{Side::kSouth, 1, kScreen, kCrosswise};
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
  TerminalExplore fitted(Side::kSouth, 1, kScreen, kCrosswise);
  fitted.act(report(MouseButton::kLeft, 50, 20), 0, kRoom);
  EXPECT_FALSE(fitted.act(report(MouseButton::kLeft, 40, 20, true), 50, kRoom));
}

TEST_F(Explore, RightDragTurnsAndLiftsByTheHandsPixels) {
  act(report(MouseButton::kRight, 20, 20));
  // 14 cells of 8 pixels: 112, short of a quarter's 120.
  EXPECT_FALSE(act(report(MouseButton::kRight, 34, 20, true)));
  ASSERT_TRUE(act(report(MouseButton::kRight, 35, 20, true)));
  EXPECT_EQ(explore.side(), Side::kEast);
  // The turned grid's screen, fitted whole.
  EXPECT_EQ(explore.side_screen(), kCrosswise);
  EXPECT_TRUE(explore.fitted());
  // A cell up is 16 pixels: a notch higher.
  ASSERT_TRUE(act(report(MouseButton::kRight, 35, 19, true)));
  EXPECT_FLOAT_EQ(explore.height(), 1.1f);
  // Let go and pressed again: what was left of the drag is gone.
  act(report(MouseButton::kRight, 35, 19, false, false));
  act(report(MouseButton::kRight, 35, 19));
  EXPECT_FALSE(act(report(MouseButton::kRight, 21, 19, true)));
  EXPECT_EQ(explore.side(), Side::kEast);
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
  // Already first: a double click changes nothing.
  explore.act(report(MouseButton::kLeft, 50, 20), 6000, kRoom);
  EXPECT_FALSE(explore.act(report(MouseButton::kLeft, 50, 20), 6100, kRoom));
}

TEST_F(Explore, OtherReportsChangeNothing) {
  for (const MouseReport& r :
       {report(MouseButton::kNone, 40, 20, true), report(MouseButton::kMiddle, 40, 20),
        report(MouseButton::kWheelLeft, 40, 20), report(MouseButton::kLeft, 40, 20, false, false)})
    EXPECT_FALSE(act(r));
  EXPECT_TRUE(explore.first());
}

}  // namespace

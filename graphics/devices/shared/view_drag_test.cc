#include "view_drag.h"

#include <gtest/gtest.h>

namespace {

TEST(DragTurn, QuartersAcrossAndNotchesUpKeepingTheRest) {
  struct Move {
    int dx, dy;
    DragTurn turn;
  };
  // One drag, move after move: what is left of each carries over.
  const Move moves[] = {
      {119, 15, {0, 0}},    // not yet a quarter, nor a notch
      {1, 1, {1, -1}},      // 120 across, 16 down: a quarter on, a notch lower
      {250, -40, {2, 2}},   // 250 across: two more, 10 left; 40 up: two higher, 8 up left
      {-130, 0, {-1, 0}},   // 10 - 130: a quarter back
      {-119, -8, {0, 1}},   // short of a quarter back; 8 + 8 up: a notch higher
  };
  TurnDrag drag;
  for (size_t i = 0; i < std::size(moves); ++i)
    EXPECT_EQ(drag_turn(drag, moves[i].dx, moves[i].dy), moves[i].turn) << "move " << i;
  EXPECT_EQ(drag.across, -119);
  EXPECT_EQ(drag.down, 0);
}

TEST(DragTurn, BigMoveTurnsSeveralQuartersAtOnce) {
  TurnDrag drag;
  EXPECT_EQ(drag_turn(drag, -500, 100), (DragTurn{-4, -6}));
  EXPECT_EQ(drag.across, -20);
  EXPECT_EQ(drag.down, 4);
}

TEST(Lifted, StaysWithinTheHeightsTaken) {
  EXPECT_FLOAT_EQ(lifted(1, 1.25f), 1.25f);
  EXPECT_FLOAT_EQ(lifted(90, 1.25f), 100.0f);
  EXPECT_FLOAT_EQ(lifted(0.011f, 0.5f), 0.01f);
}

TEST(ViewCaption, SaysZoomSideAndHeight) {
  EXPECT_EQ(view_caption(3, Side::kEast, 0, 1), " - zoom 3.00, from the east, height 1");
  EXPECT_EQ(view_caption(0.25, Side::kWest, 0, 1.331f), " - zoom 0.25, from the west, height 1.33");
  EXPECT_EQ(view_caption(1, Side::kNorth, 0, 100), " - zoom 1.00, from the north, height 100");
  EXPECT_EQ(view_caption(2, Side::kEast, 45, 1), " - zoom 2.00, from 135 degrees, height 1");
}

}  // namespace

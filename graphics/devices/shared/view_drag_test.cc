#include "view_drag.h"

#include <gtest/gtest.h>

namespace {

TEST(DragTurn, DialAcrossAndNotchesUpKeepingTheRest) {
  struct Move {
    int dx, dy;
    DragTurn turn;
  };
  // One drag, move after move: the dial moves on, and what is left of the
  // notches carries over.
  const Move moves[] = {
      {60, 15, {{Side::kSouth, 45}, 0}},  // half way to the east; not yet a notch
      {40, 1, {{Side::kEast, 0}, -1}},    // 100 across: resting on the east; 16 down: lower
      {250, -40, {{Side::kWest, 0}, 2}},  // 350: on the west; 40 up: two higher, 8 up left
      {-130, 0, {{Side::kNorth, 0}, 0}},  // 220: back on the north
      {-161, -8, {{Side::kSouth, 43}, 1}},  // 59: 43 degrees; 8 + 8 up: a notch higher
  };
  TurnDrag drag;
  for (size_t i = 0; i < std::size(moves); ++i)
    EXPECT_EQ(drag_turn(drag, moves[i].dx, moves[i].dy), moves[i].turn) << "move " << i;
  EXPECT_EQ(drag.dial, 59);
  EXPECT_EQ(drag.down, 0);
}

TEST(DragTurn, BigMoveTurnsSeveralQuartersAtOnce) {
  TurnDrag drag;
  // Four quarters and more back, onto the south's rest again.
  EXPECT_EQ(drag_turn(drag, -500, 100), (DragTurn{{Side::kSouth, 0}, -6}));
  EXPECT_EQ(drag.dial, -500);
  EXPECT_EQ(drag.down, 4);
  // The dial from a view between two sides: on from its place.
  drag.dial = dial_place(Side::kEast, 30);
  EXPECT_EQ(drag_turn(drag, 1, 0).turn, (DialTurn{Side::kEast, 31}));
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

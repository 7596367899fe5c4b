#include "view_dial.h"

#include <gtest/gtest.h>

namespace {

TEST(DialTurn, RestsOnEachSideAndTurnsBetween) {
  const struct {
    int pixels;
    DialTurn turn;
  } cases[] = {
      {0, {Side::kSouth, 0}},      {20, {Side::kSouth, 0}},    {21, {Side::kSouth, 1}},
      {60, {Side::kSouth, 45}},    {99, {Side::kSouth, 88}},   {100, {Side::kEast, 0}},
      {120, {Side::kEast, 0}},     {140, {Side::kEast, 0}},    {141, {Side::kEast, 1}},
      {240, {Side::kNorth, 0}},    {300, {Side::kNorth, 45}},  {360, {Side::kWest, 0}},
      {480, {Side::kSouth, 0}},    {-20, {Side::kSouth, 0}},   {-21, {Side::kWest, 88}},
      {-60, {Side::kWest, 45}},    {-120, {Side::kWest, 0}},   {-100, {Side::kWest, 0}},
      {-480 * 3 + 60, {Side::kSouth, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    EXPECT_EQ(dial_turn(c.pixels), c.turn);
  }
}

// The dial placed for a view turns it back to that view, for the whole
// degrees it gives; other degrees come to a place between the rests.
TEST(DialTurn, PlaceComesBackToTheView) {
  for (int pixels = -480; pixels <= 480; ++pixels) {
    SCOPED_TRACE(pixels);
    const DialTurn turn = dial_turn(pixels);
    EXPECT_EQ(dial_turn(dial_place(turn.side, turn.past)), turn);
  }
  const int place = dial_place(Side::kEast, 30.5);
  EXPECT_GT(place, kTurnPixels + kTurnRest);
  EXPECT_LT(place, 2 * kTurnPixels - kTurnRest);
  EXPECT_EQ(dial_turn(place).side, Side::kEast);
}

}  // namespace

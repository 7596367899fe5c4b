#include "turned_screen.h"

#include <gtest/gtest.h>

#include "graphics/testing/shape_source.h"

namespace {

// A grid of 400 columns and 300 rows: its screen from the south, and the
// crosswise one for 300 x 400.
const ViewScreens kScreens{screen_size_for({400, 300}), screen_size_for({300, 400}), {}};

TEST(TurnedScreen, SidesOfAFirstPictureOnASide) {
  const ShapeSource source(400, 300);
  EXPECT_EQ(turned_screen(source, Side::kSouth, 0, kScreens), kScreens.first);
  EXPECT_EQ(turned_screen(source, Side::kNorth, 0, kScreens), kScreens.first);
  EXPECT_EQ(turned_screen(source, Side::kEast, 0, kScreens), kScreens.crosswise);
  EXPECT_EQ(turned_screen(source, Side::kWest, 0, kScreens), kScreens.crosswise);
}

TEST(TurnedScreen, BetweenTwoSidesTheTurnedGridsScreen) {
  const ShapeSource source(400, 300);
  // 45 degrees on: a box of 495 x 495, whose screen is the smallest of 4k x
  // 3k on which 495 rows lie 2 pixels apart.
  const ScreenSize turned = turned_screen(source, Side::kSouth, 45, kScreens);
  EXPECT_EQ(turned, screen_size_for({495, 495}));
  EXPECT_NE(turned, kScreens.first);
  // The named size instead, where there is one.
  const ViewScreens named{{800, 600}, {800, 600}, {800, 600}};
  EXPECT_EQ(turned_screen(source, Side::kEast, 10, named), named.named);
}

// A first picture between two sides is its own screen; the sides from it
// get the screens their grids would get, not the first picture's
// crosswise one, which is that of its own turned grid exchanged.
TEST(TurnedScreen, FromAFirstPictureBetweenTwoSides) {
  const ShapeSource source(400, 300, Side::kSouth, 30);
  const ViewScreens screens{{2000, 1500}, {1500, 2000}, {}};
  EXPECT_EQ(turned_screen(source, Side::kSouth, 30, screens), screens.first);
  EXPECT_EQ(turned_screen(source, Side::kSouth, 0, screens), screen_size_for({400, 300}));
  EXPECT_EQ(turned_screen(source, Side::kEast, 0, screens), screen_size_for({300, 400}));
}

// A source that does not know its turned grids: the first picture's
// screen, never one of no size.
TEST(TurnedScreen, UnknownGridKeepsTheFirstScreen) {
  const ShapeSource source(0, 0);
  EXPECT_EQ(turned_screen(source, Side::kSouth, 20, kScreens), kScreens.first);
}

}  // namespace

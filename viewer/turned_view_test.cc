// A view from a side a quarter turn away, on the screen the device lays it
// out on, against the grid turned so and drawn the plain way on the screen
// the program chooses for it: the same picture, byte for byte.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/devices/device_select.h"
#include "graphics/devices/view_screen.h"
#include "graphics/raster/raster.h"
#include "plain_picture.h"
#include "grid_rotate.h"
#include "grid_turn.h"
#include "row_layout.h"
#include "view_source.h"

namespace {

std::vector<float> ripple(int rows, int columns) {
  std::vector<float> v(static_cast<size_t>(rows) * columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      v[static_cast<size_t>(r) * columns + c] =
          0.55f + 0.5f * std::sin(0.05f * static_cast<float>(r + 2 * c) + 0.01f * static_cast<float>(r * c));
  return v;
}

// The program's picture of `grid` on a screen of that size, drawn plainly.
Screen picture_of(const GridRef& grid, ScreenSize size) {
  const std::vector<float> values(grid.values, grid.values + static_cast<size_t>(grid.rows) *
                                                                 static_cast<size_t>(grid.columns));
  return plain_picture(values, grid.rows, grid.columns, size.width, size.height);
}

TEST(TurnedView, ViewScreenIsTheFirstAlongItsSideAndTheCrosswiseAcross) {
  const ScreenSize first{920, 690}, across{1076, 807};
  struct Case {
    Side side, first_side;
    ScreenSize crosswise, screen;
  };
  const Case cases[] = {
      {Side::kSouth, Side::kSouth, across, first}, {Side::kNorth, Side::kSouth, across, first},
      {Side::kEast, Side::kSouth, across, across}, {Side::kWest, Side::kSouth, across, across},
      {Side::kSouth, Side::kEast, across, across}, {Side::kWest, Side::kEast, across, first},
      {Side::kEast, Side::kSouth, {}, first},  // not known: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.side) * 10 + static_cast<int>(c.first_side));
    EXPECT_EQ(view_screen(c.side, c.first_side, first, c.crosswise), c.screen);
  }
}

// The terrain's shape, wider than deep: from the east it is deeper than
// wide, and its own screen is another shape than the first picture's.
TEST(TurnedView, EastOfANonSquareGridIsTheTransposedGridOnItsOwnScreen) {
  const int rows = 344, columns = 403;
  std::vector<float> grid = ripple(rows, columns);
  const GridRef south{grid.data(), rows, columns};
  const DeviceChoice choice = choose_device("window", nullptr, {}, {columns, rows});
  const ScreenSize first{choice.width, choice.height};
  ViewSource source({south}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(first.width, first.height));

  for (Side from : {Side::kEast, Side::kWest}) {
    SCOPED_TRACE(static_cast<int>(from));
    const ScreenSize screen = view_screen(from, Side::kSouth, first, choice.crosswise);
    std::vector<float> turned(grid.size());
    GridRef seen = turned_shape(south, from);
    turn_grid(south, from, turned.data(), 1);
    seen.values = turned.data();
    const ScreenSize own = screen_size_for({seen.columns, seen.rows});
    ASSERT_EQ(screen, own);

    Screen target;
    target.width = screen.width;
    target.height = screen.height;
    target.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0);
    std::atomic<uint64_t> latest{1};
    ASSERT_TRUE(
        source.draw(SurfaceView{from, 1.0f, screen.width, screen.height, 0, 0}, target, latest, 1));
    EXPECT_EQ(target.pixels, picture_of(seen, own).pixels);
  }
}

// The grid `turn` sees, drawn the plain way on the screen chosen for it.
struct Seen {
  std::vector<float> values;
  GridRef grid;
  ScreenSize screen;
};
Seen seen_by(const GridRef& south, Turn turn) {
  Seen seen;
  seen.grid = shape_seen(south, turn);
  seen.values.resize(static_cast<size_t>(seen.grid.rows) * static_cast<size_t>(seen.grid.columns));
  see_grid(south, turn, seen.values.data(), 3);
  seen.grid.values = seen.values.data();
  seen.screen = screen_size_for({seen.grid.columns, seen.grid.rows});
  return seen;
}

Screen drawn(ViewSource& source, Side from, double turn, ScreenSize screen) {
  Screen target;
  target.width = screen.width;
  target.height = screen.height;
  target.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 9);
  std::atomic<uint64_t> latest{1};
  SurfaceView view{from, 1.0f, screen.width, screen.height, 0, 0};
  view.turn = turn;
  EXPECT_TRUE(source.draw(view, target, latest, 1));
  return target;
}

// Between two sides the view is the picture of the grid resampled along
// the turned rows, gaps at its corners, on the screen chosen for that grid;
// at a side it is the side's exchange, exactly.
// Also for a grid with gaps of its own: a lake, whose shore the
// resampling widens by a place.
TEST(TurnedView, AnyAngleIsThePictureOfTheTurnedGrid) {
  const int rows = 120, columns = 170;
  for (const bool lake : {false, true}) {
    std::vector<float> grid = ripple(rows, columns);
    if (lake)
      for (int r = 30; r < 60; ++r)
        for (int c = 50; c < 90 + r % 7; ++c) grid[static_cast<size_t>(r) * columns + c] = NAN;
    const GridRef south{grid.data(), rows, columns};
    ViewSource source({south}, 1.0f, Side::kSouth, 1.0f);
    ASSERT_TRUE(source.draws_views(640, 480));
    for (double degrees : {0.0, 30.0, 45.0, 90.0, 180.0, 200.0, 270.0, 300.5, 359.0}) {
      SCOPED_TRACE(testing::Message() << degrees << (lake ? " with a lake" : ""));
      const Turn turn = turn_of(degrees);
      const Seen seen = seen_by(south, turn);
      const ViewGrid told = source.view_grid(turn.side, turn.past);
      EXPECT_EQ(told.rows, seen.grid.rows);
      EXPECT_EQ(told.columns, seen.grid.columns);
      const Screen want = picture_of(seen.grid, seen.screen);
      EXPECT_EQ(drawn(source, turn.side, turn.past, seen.screen).pixels, want.pixels);
      // The view names its side and the degrees past it; the same turn
      // given as degrees past the side before it draws the same.
      if (turn.past != 0) {
        EXPECT_EQ(drawn(source, turned(turn.side, -1), turn.past + 90, seen.screen).pixels,
                  want.pixels);
      }
    }
    // A side is its exchange, which the resampling only comes near.
    const Seen east = seen_by(south, {Side::kEast, 0});
    std::vector<float> exchanged(grid.size());
    turn_grid(south, Side::kEast, exchanged.data(), 1);
    ASSERT_EQ(east.values.size(), exchanged.size());
    EXPECT_EQ(std::memcmp(east.values.data(), exchanged.data(), exchanged.size() * sizeof(float)),
              0);
  }
}

// A first picture drawn between two sides, as --turn draws it: its whole
// view at its own screen is that picture, byte for byte, gaps and all, and
// a view from a side is the side's picture on that side's screen.
TEST(TurnedView, FirstPictureBetweenTwoSides) {
  const int rows = 344, columns = 403;
  std::vector<float> grid = ripple(rows, columns);
  const GridRef south{grid.data(), rows, columns};
  const Turn first = turn_of(30);
  const Seen seen = seen_by(south, first);
  ViewSource source({south}, 1.0f, first.side, 1.0f, first.past);
  EXPECT_EQ(source.first_turn(), 30.0);
  ASSERT_TRUE(source.draws_views(seen.screen.width, seen.screen.height));
  EXPECT_EQ(drawn(source, first.side, first.past, seen.screen).pixels,
            picture_of(seen.grid, seen.screen).pixels);
  const Seen west = seen_by(south, {Side::kWest, 0});
  EXPECT_EQ(drawn(source, Side::kWest, 0, west.screen).pixels,
            picture_of(west.grid, west.screen).pixels);
}

// A grid drawn reduced keeps the grid as read for closer views: between
// two sides, too, a screen that sets the finer grid's turned rows apart
// is drawn from it, and the first picture's screen from the reduced one.
TEST(TurnedView, BetweenSidesFromTheFinerGridWhereItIsSetApart) {
  const std::vector<float> fine = ripple(400, 400), coarse = ripple(100, 100);
  ViewSource source({GridRef{fine.data(), 400, 400}, GridRef{coarse.data(), 100, 100}}, 1.0f,
                    Side::kSouth, 1.0f);
  SurfaceView view{Side::kSouth, 1.0f, 640, 480, 0, 0};
  view.turn = 45;
  EXPECT_EQ(source.level_for(view), 1u);
  // Turned 45 degrees the 400 x 400 grid covers 399 x sqrt(2) = 564.3
  // places' distance each way, 565 places.
  const Seen near = seen_by({fine.data(), 400, 400}, turn_of(45));
  EXPECT_EQ(near.grid.rows, 565);
  EXPECT_EQ(near.grid.columns, 565);
  view.screen_width = 2 * 565;
  view.screen_height = 2 * 565 + 1;
  EXPECT_EQ(source.level_for(view), 1u);
  view.screen_width = 2 * 565 + 1;
  EXPECT_EQ(source.level_for(view), 0u);
}

}  // namespace

// A view from a side a quarter turn away, on the screen the device lays it
// out on, against the grid turned so and drawn the plain way on the screen
// the program chooses for it: the same picture, byte for byte.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <vector>

#include "graphics/devices/device_select.h"
#include "graphics/devices/view_screen.h"
#include "graphics/raster/raster.h"
#include "plain_picture.h"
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

}  // namespace

#include "screen_size.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenSizeFor, Shapes) {
  struct Case {
    GridShape grid;
    ScreenSize screen;
  };
  const Case cases[] = {
      // What 640 x 480 already serves keeps it.
      {{1, 1}, {640, 480}},
      {{100, 100}, {640, 480}},
      {{319, 239}, {640, 480}},
      // One more column or row than it serves.
      {{320, 239}, {644, 483}},
      {{319, 240}, {644, 483}},
      {{320, 1}, {644, 483}},
      {{1, 240}, {644, 483}},
      // Grids of real data.
      {{403, 344}, {920, 690}},
      {{256, 256}, {684, 513}},
      {{1000, 1000}, {2668, 2001}},
      {{3000, 3000}, {8004, 6003}},
      {{7, 500}, {1336, 1002}},
      // Where the rows decide, and where the columns do.
      {{2000, 10}, {4004, 3003}},
      {{4095, 3071}, {8192, 6144}},
      {{4096, 2}, {8192, 6144}},
      {{2, 3072}, {8192, 6144}},
      {{32767, 2}, {8192, 6144}},
      {{32767, 32767}, {8192, 6144}},
      // A shape not told: the old screen.
      {{0, 0}, {640, 480}},
      {{0, 500}, {640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grid.columns) + " x " + std::to_string(c.grid.rows));
    EXPECT_EQ(screen_size_for(c.grid), c.screen);
  }
}

// The rule as it reads, one k after another, against the computed size on
// every shape in a range that crosses each edge.
TEST(ScreenSizeFor, IsTheSmallestScreenThatSeparatesColumnsAndRows) {
  auto literal = [](int columns, int rows) {
    if (columns <= 319 && rows <= 239)
      return ScreenSize{640, 480};
    for (int k = 160; k <= 2048; ++k)
      if ((4 * k - 1) / columns >= 2 && (3 * k - 1) / rows >= 2)
        return ScreenSize{4 * k, 3 * k};
    return ScreenSize{8192, 6144};
  };
  for (int columns = 1; columns <= 4200; columns += 7)
    for (int rows = 1; rows <= 3200; rows += 11)
      ASSERT_EQ(screen_size_for({columns, rows}), literal(columns, rows))
          << columns << " x " << rows;
}

}  // namespace

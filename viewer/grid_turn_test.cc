#include "grid_turn.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A map of 2 rows (north first) and 3 columns (west first):
//   1 2 3
//   4 5 6
const std::vector<float> kMap = {1, 2, 3, 4, 5, 6};

struct Case {
  Side from;
  int rows, columns;
  std::vector<float> seen;  // farthest row first, each from the viewer's left
};

TEST(GridTurn, EachSideNearestLast) {
  const Case cases[] = {
      {Side::kSouth, 2, 3, {1, 2, 3, 4, 5, 6}},
      // From the north the south row is farthest, the east on the left.
      {Side::kNorth, 2, 3, {6, 5, 4, 3, 2, 1}},
      // From the east the west column is farthest, the south on the left.
      {Side::kEast, 3, 2, {4, 1, 5, 2, 6, 3}},
      // From the west the east column is farthest, the north on the left.
      {Side::kWest, 3, 2, {3, 6, 2, 5, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    const GridRef grid{kMap.data(), 2, 3};
    const GridRef shape = turned_shape(grid, c.from);
    EXPECT_EQ(shape.rows, c.rows);
    EXPECT_EQ(shape.columns, c.columns);
    for (unsigned threads : {1u, 4u}) {
      std::vector<float> out(6, -1);
      turn_grid(grid, c.from, out.data(), threads);
      EXPECT_EQ(out, c.seen);
    }
  }
}

// A quarter turn four times over is the grid again, on a grid large enough
// to be shared among threads.
TEST(GridTurn, FourQuarterTurnsComeBack) {
  const int rows = 301, columns = 257;
  std::vector<float> grid(static_cast<size_t>(rows) * columns);
  for (size_t i = 0; i < grid.size(); ++i)
    grid[i] = static_cast<float>(i);
  std::vector<float> a = grid, b(grid.size());
  GridRef ref{a.data(), rows, columns};
  for (int turn = 0; turn < 4; ++turn) {
    turn_grid(ref, Side::kEast, b.data(), 8);
    ref = turned_shape(ref, Side::kEast);
    std::swap(a, b);
    ref.values = a.data();
  }
  EXPECT_EQ(ref.rows, rows);
  EXPECT_EQ(a, grid);
}

TEST(GridTurn, SidesFollowByQuarterTurns) {
  EXPECT_EQ(turned(Side::kSouth, 1), Side::kEast);
  EXPECT_EQ(turned(Side::kSouth, -1), Side::kWest);
  EXPECT_EQ(turned(Side::kWest, 1), Side::kSouth);
  EXPECT_EQ(turned(Side::kNorth, 6), Side::kSouth);
  EXPECT_TRUE(crosswise(Side::kEast));
  EXPECT_FALSE(crosswise(Side::kNorth));
}

}  // namespace

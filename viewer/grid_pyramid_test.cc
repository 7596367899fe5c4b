#include "grid_pyramid.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<float> noise(int rows, int columns, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(0.05f, 1.05f);
  std::vector<float> v(static_cast<size_t>(rows) * columns);
  for (float& x : v)
    x = value(gen);
  return v;
}

// Each level half the last's rows and columns, a side of one the other a
// quarter, down to kCoarsest; together under a third of the grid.
TEST(GridPyramidShapes, HalvingDownToTheCoarsest) {
  struct Case {
    int rows, columns;
    std::vector<DrawnShape> want;
  };
  const Case cases[] = {
      {3000, 3000, {{1500, 1500}, {750, 750}, {375, 375}, {187, 187}}},
      {32767, 32767, {{16383, 16383}, {8191, 8191}, {4095, 4095}, {2047, 2047}, {1023, 1023},
                      {511, 511}, {255, 255}}},
      {257, 10, {{128, 5}}},
      {3, 1000, {{1, 500}, {1, 125}}},
      {1, 32767, {{1, 8191}, {1, 2047}, {1, 511}, {1, 127}}},
      {600, 1, {{150, 1}}},
      {256, 256, {}},
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    const std::vector<DrawnShape> got = GridPyramid::shapes(c.rows, c.columns);
    EXPECT_EQ(got, c.want);
    int64_t places = 0;
    for (const DrawnShape& s : got)
      places += int64_t{s.rows} * s.columns;
    EXPECT_LT(3 * places, int64_t{c.rows} * c.columns);
  }
}

// Each level is reduce_grid's of the one before, the first of the grid, and
// so stands for blocks of the grid: where its rows and columns halve the
// grid's evenly it is reduce_grid's of the grid itself; on any other, each
// place the highest of the grid's places under the blocks it was made from.
TEST(GridPyramidBuild, EachLevelTheBlockMaximaOfTheLast) {
  for (const DrawnShape grid_shape : {DrawnShape{1024, 768}, DrawnShape{999, 1301}}) {
    const int rows = grid_shape.rows, columns = grid_shape.columns;
    SCOPED_TRACE(testing::Message() << rows << " x " << columns);
    const std::vector<float> grid = noise(rows, columns, 7);
    GridPyramid pyramid({grid.data(), rows, columns});
    ASSERT_EQ(pyramid.size(), GridPyramid::shapes(rows, columns).size());
    ASSERT_GT(pyramid.size(), 1u);
    for (size_t i = 0; i < pyramid.size(); ++i)
      EXPECT_EQ(pyramid.values(i), nullptr);
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(pyramid.build(4, stop));
    // The grid's rows and columns under each place of the level, composed
    // block by block.
    std::vector<size_t> row_ends(static_cast<size_t>(rows) + 1), column_ends(columns + 1);
    for (size_t r = 0; r <= static_cast<size_t>(rows); ++r)
      row_ends[r] = r;
    for (size_t c = 0; c <= static_cast<size_t>(columns); ++c)
      column_ends[c] = c;
    std::vector<float> last = grid;
    DrawnShape last_shape = grid_shape;
    for (size_t i = 0; i < pyramid.size(); ++i) {
      SCOPED_TRACE(i);
      const DrawnShape s = pyramid.shape(i);
      ASSERT_NE(pyramid.values(i), nullptr);
      const std::vector<float> got(pyramid.values(i),
                                   pyramid.values(i) + static_cast<size_t>(s.rows) * s.columns);
      std::vector<float> want(got.size());
      reduce_grid(last.data(), last_shape.rows, last_shape.columns, want.data(), s.rows,
                  s.columns, 1);
      EXPECT_EQ(got, want);
      if (rows % (2 << i) == 0 && columns % (2 << i) == 0) {
        reduce_grid(grid.data(), rows, columns, want.data(), s.rows, s.columns, 1);
        EXPECT_EQ(got, want) << "the grid reduced at once";
      }
      std::vector<size_t> next_rows(s.rows + 1), next_columns(s.columns + 1);
      for (size_t r = 0; r <= static_cast<size_t>(s.rows); ++r)
        next_rows[r] = row_ends[block_start(r, s.rows, last_shape.rows)];
      for (size_t c = 0; c <= static_cast<size_t>(s.columns); ++c)
        next_columns[c] = column_ends[block_start(c, s.columns, last_shape.columns)];
      row_ends = next_rows;
      column_ends = next_columns;
      for (int r = 0; r < s.rows; r += 37)
        for (int c = 0; c < s.columns; c += 11) {
          float most = -1;
          for (size_t gr = row_ends[r]; gr < row_ends[r + 1]; ++gr)
            for (size_t gc = column_ends[c]; gc < column_ends[c + 1]; ++gc)
              most = std::max(most, grid[gr * columns + gc]);
          ASSERT_EQ(got[static_cast<size_t>(r) * s.columns + c], most) << r << "," << c;
        }
      last = got;
      last_shape = s;
    }
  }
}

// Stopped, it makes no further level; asked again, it makes the rest.
TEST(GridPyramidBuild, StopsBetweenLevels) {
  const std::vector<float> grid = noise(600, 600, 3);
  GridPyramid pyramid({grid.data(), 600, 600});
  ASSERT_EQ(pyramid.size(), 2u);
  std::atomic<bool> stop{true};
  EXPECT_FALSE(pyramid.build(2, stop));
  EXPECT_EQ(pyramid.values(0), nullptr);
  stop = false;
  EXPECT_TRUE(pyramid.build(2, stop));
  EXPECT_NE(pyramid.values(0), nullptr);
  EXPECT_NE(pyramid.values(1), nullptr);
}

}  // namespace

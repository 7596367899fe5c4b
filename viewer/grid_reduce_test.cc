#include "grid_reduce.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "split_work.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The model: every place of the grid is sent to the drawn place whose block
// holds it, and each drawn place keeps the highest value sent to it; places
// without a value send nothing. Row r lies in block i when i x N div n <= r <
// (i + 1) x N div n, that is for i = ((r + 1) x n - 1) div N; the same across.
std::vector<float> model(const std::vector<float>& values, size_t rows, size_t columns,
                         size_t out_rows, size_t out_columns) {
  std::vector<float> out(out_rows * out_columns, kNan);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < columns; ++c) {
      const float v = values[r * columns + c];
      float& to = out[((r + 1) * out_rows - 1) / rows * out_columns +
                      ((c + 1) * out_columns - 1) / columns];
      if (!std::isnan(v) && (std::isnan(to) || v > to))
        to = v;
    }
  return out;
}

// Bit for bit, not a number included.
void expect_same(const std::vector<float>& expected, const std::vector<float>& got) {
  ASSERT_EQ(expected.size(), got.size());
  for (size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(expected[k]))
      EXPECT_TRUE(std::isnan(got[k])) << "at " << k << ": " << got[k];
    else
      EXPECT_EQ(expected[k], got[k]) << "at " << k;
  }
}

TEST(GridReduce, BlockMaximaAsTheModelHasThem) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-5, 5);
  struct Case {
    size_t rows, columns, out_rows, out_columns;
  } cases[] = {
      {1, 1, 1, 1},     {7, 5, 7, 5},   {7, 5, 3, 2},    {10, 10, 1, 1}, {13, 17, 4, 6},
      {100, 3, 7, 3},   {3, 100, 3, 9}, {64, 64, 63, 1}, {257, 129, 80, 128},
      {600, 700, 599, 333},  // enough values for the work to be shared among threads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " to " << c.out_rows
                                    << " x " << c.out_columns);
    std::vector<float> grid(c.rows * c.columns);
    for (float& v : grid)
      v = value(random);
    for (unsigned threads : {1u, 4u, 15u}) {
      std::vector<float> out(c.out_rows * c.out_columns, -99);
      reduce_grid(grid.data(), c.rows, c.columns, out.data(), c.out_rows, c.out_columns, threads);
      expect_same(model(grid, c.rows, c.columns, c.out_rows, c.out_columns), out);
    }
  }
}

TEST(GridReduce, InPlaceAsIntoAGridOfItsOwn) {
  // Shapes where the drawn grid's places lie over blocks of many drawn
  // rows: the columns not reduced at all, the rows not reduced at all, both
  // barely, one drawn place; and a grid not reduced, which stays as it is.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-5, 5);
  struct Case {
    size_t rows, columns, out_rows, out_columns;
  } cases[] = {
      {1, 1, 1, 1},      {7, 5, 7, 5},     {7, 5, 3, 2},       {10, 10, 1, 1},
      {3000, 40, 700, 40}, {40, 3000, 40, 410}, {601, 700, 599, 699}, {257, 129, 80, 128},
      {2000, 900, 311, 97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " to " << c.out_rows
                                    << " x " << c.out_columns);
    std::vector<float> grid(c.rows * c.columns);
    for (size_t k = 0; k < grid.size(); ++k)
      grid[k] = k % 7 == 3 ? kNan : value(random);
    const std::vector<float> expected = model(grid, c.rows, c.columns, c.out_rows, c.out_columns);
    for (unsigned threads : {1u, 4u, 15u}) {
      std::vector<float> values = grid;
      reduce_grid_in_place(values.data(), c.rows, c.columns, c.out_rows, c.out_columns, threads);
      values.resize(c.out_rows * c.out_columns);
      expect_same(expected, values);
    }
  }
}

TEST(GridReduce, PlacesWithoutAValueCountForNothing) {
  // 4 x 4 to 2 x 2: each block is a 2 x 2 square.
  const std::vector<float> grid = {
      kNan, kNan, 1,    kNan,  //
      kNan, kNan, kNan, -3,    //
      kNan, 5,    -1,   -2,    //
      2,    kNan, -4,   -3,    //
  };
  std::vector<float> out(4);
  reduce_grid(grid.data(), 4, 4, out.data(), 2, 2, 1);
  expect_same({kNan, 1, 5, -1}, out);
  // The same where the first place of each block is the one with no value,
  // and across a band of rows.
  std::mt19937 random(3);
  std::vector<float> holes(90 * 50);
  for (size_t k = 0; k < holes.size(); ++k)
    holes[k] = random() % 3 == 0 ? kNan : static_cast<float>(random() % 1000);
  std::vector<float> reduced(9 * 7);
  reduce_grid(holes.data(), 90, 50, reduced.data(), 9, 7, 3);
  expect_same(model(holes, 90, 50, 9, 7), reduced);
}

TEST(GridReduce, EvenBlocks) {
  // 10 into 4: blocks of 2, 3, 2, 3.
  EXPECT_EQ(block_start(0, 4, 10), 0u);
  EXPECT_EQ(block_start(1, 4, 10), 2u);
  EXPECT_EQ(block_start(2, 4, 10), 5u);
  EXPECT_EQ(block_start(3, 4, 10), 7u);
  EXPECT_EQ(block_start(4, 4, 10), 10u);
  // The largest grid onto the most drawn: every block of 8 or 9 rows and
  // of 8 or 9 columns (never empty, never more than one apart).
  for (auto [drawn, whole] : {std::pair<size_t, size_t>{kMostDrawnRows, 32767},
                              {kMostDrawnColumns, 32767}, {3071, 3072}}) {
    size_t least = whole, most = 0;
    for (size_t i = 0; i < drawn; ++i) {
      size_t size = block_start(i + 1, drawn, whole) - block_start(i, drawn, whole);
      least = std::min(least, size);
      most = std::max(most, size);
    }
    EXPECT_GE(least, 1u);
    EXPECT_LE(most - least, 1u);
  }
}

TEST(GridReduce, DrawnShape) {
  EXPECT_EQ(kMostDrawnColumns, 4095);
  EXPECT_EQ(kMostDrawnRows, 3071);
  struct Case {
    int rows, columns, asked;
    DrawnShape shape;
  } cases[] = {
      {100, 100, 0, {100, 100}},       {3071, 4095, 0, {3071, 4095}},
      {3072, 4095, 0, {3071, 4095}},   {3071, 4096, 0, {3071, 4096 - 1}},
      {10000, 10000, 0, {3071, 4095}}, {32767, 2, 0, {3071, 2}},
      {344, 403, 80, {80, 403}},       {344, 403, 344, {344, 403}},
      {344, 403, 1000, {344, 403}},    {10000, 10000, 5000, {3071, 4095}},
      {10000, 10000, 80, {80, 4095}},  {1, 1, 1, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " asked " << c.asked);
    EXPECT_EQ(drawn_shape(c.rows, c.columns, c.asked), c.shape);
  }
}

TEST(GridReduce, ScaleHeights) {
  std::vector<float> values(300000);
  for (size_t k = 0; k < values.size(); ++k)
    values[k] = 0.05f + static_cast<float>(k % 101) / 100.0f;
  std::vector<float> scaled = values;
  scale_heights(scaled.data(), scaled.size(), 0.3f, 8);
  for (size_t k = 0; k < values.size(); ++k)
    ASSERT_EQ(scaled[k], values[k] * 0.3f) << "at " << k;
}

TEST(SplitWork, EveryIndexOnceInParts) {
  for (size_t n : {0u, 1u, 5u, 1000u})
    for (unsigned parts : {0u, 1u, 3u, 16u}) {
      SCOPED_TRACE(testing::Message() << n << " in " << parts);
      std::vector<int> seen(n, 0);
      std::vector<std::pair<size_t, size_t>> ranges(std::max(parts, 1u) + 1, {0, 0});
      std::atomic<size_t> calls{0};
      split_work(n, parts, [&](size_t begin, size_t end) {
        EXPECT_LT(begin, end);
        for (size_t k = begin; k < end; ++k)
          ++seen[k];
        ++calls;
      });
      for (size_t k = 0; k < n; ++k)
        EXPECT_EQ(seen[k], 1) << "index " << k;
      EXPECT_EQ(calls.load(), std::min<size_t>(std::max(parts, 1u), n));
    }
}

}  // namespace

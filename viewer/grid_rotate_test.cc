#include "grid_rotate.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

std::vector<float> rotated(const std::vector<float>& grid, int rows, int columns, double degrees,
                           Rotation& plan, unsigned threads = 1) {
  plan = plan_rotation(rows, columns, degrees, 32767, 32767);
  std::vector<float> out(static_cast<size_t>(plan.rows) * plan.columns, -1);
  rotate_grid({grid.data(), rows, columns}, plan, out.data(), threads);
  return out;
}

void expect_table(const std::vector<float>& out, const std::vector<float>& table) {
  ASSERT_EQ(out.size(), table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(k);
    if (std::isnan(table[k]))
      EXPECT_TRUE(std::isnan(out[k])) << out[k];
    else
      EXPECT_NEAR(out[k], table[k], 1e-4);
  }
}

TEST(TurnOf, AnglesComeToTheirQuarter) {
  const struct {
    double degrees;
    Side side;
    double past;
  } cases[] = {
      {0, Side::kSouth, 0},     {30, Side::kSouth, 30},   {90, Side::kEast, 0},
      {135, Side::kEast, 45},   {180, Side::kNorth, 0},   {200, Side::kNorth, 20},
      {270, Side::kWest, 0},    {359.5, Side::kWest, 89.5}, {360, Side::kSouth, 0},
      {720, Side::kSouth, 0},   {-90, Side::kWest, 0},    {-30, Side::kWest, 60},
      {450, Side::kEast, 0},    {-1e-300, Side::kSouth, 0}, {1e300, Side::kSouth, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    const Turn turn = turn_of(c.degrees);
    EXPECT_EQ(turn.side, c.side);
    EXPECT_DOUBLE_EQ(turn.past, c.past);
  }
}

// A 3 x 3 grid whose values are 10 x row + column, which bilinear
// interpolation gives back exactly at any point: turned 45 degrees its
// places lie on the diagonals, the corners of the turned grid outside the
// grid. With h = sqrt(1/2), place (i, j) of the turned grid lies at
// distance 0.414 + i toward the viewer and -1 + j to the right, so at
// row h (0.414 + i + 1 - j) and column h (0.414 + i - 1 + j).
TEST(RotateGrid, FortyFiveDegreesByHand) {
  std::vector<float> grid;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) grid.push_back(static_cast<float>(10 * r + c));
  const double h = std::sqrt(0.5), a = h * (std::sqrt(2.0) - 1);  // 0.2929
  const float table[] = {
      kGap, static_cast<float>(11 * a), kGap,
      static_cast<float>(10 * (2 - a) + a), 11, static_cast<float>(10 * a + 2 - a),
      kGap, static_cast<float>(11 * (2 - a)), kGap,
  };
  for (unsigned threads : {1u, 4u}) {
    Rotation plan;
    const std::vector<float> out = rotated(grid, 3, 3, 45, plan, threads);
    EXPECT_EQ(plan.rows, 3);
    EXPECT_EQ(plan.columns, 3);
    expect_table(out, {std::begin(table), std::end(table)});
  }
  // A gap in the grid's north-west corner takes the turned place whose
  // neighbours it is among, and that place alone.
  grid[0] = kGap;
  Rotation plan;
  const std::vector<float> out = rotated(grid, 3, 3, 45, plan);
  std::vector<float> gapped(std::begin(table), std::end(table));
  gapped[1] = kGap;
  expect_table(out, gapped);
}

// A 3-4-5 turn, whose sine and cosine are 0.6 and 0.8: a grid of 2 rows and
// 3 columns turned by it covers 0.8 + 1.2 = 2 toward the viewer and
// 1.6 + 0.6 = 2.2 to the right, three turned rows of three places, the
// leftover 0.2 shared at the two ends.
TEST(RotateGrid, ThreeFourFiveByHand) {
  const std::vector<float> grid = {0, 1, 2, 10, 11, 12};
  const double degrees = std::atan2(3.0, 4.0) * 180 / std::acos(-1.0);
  Rotation plan;
  const std::vector<float> out = rotated(grid, 2, 3, degrees, plan);
  ASSERT_EQ(plan.rows, 3);
  ASSERT_EQ(plan.columns, 3);
  // Toward the viewer t = 0, 1, 2; to the right u = -0.5, 0.5, 1.5 (the
  // corners reach from -0.6 to 1.6); row = 0.8 t - 0.6 u, column =
  // 0.6 t + 0.8 u. Inside: (t, u) = (0, 0.5): row -0.3, outside;
  // (1, -0.5): row 1.1, outside; (1, 0.5): row 0.5, column 1 -> 6;
  // (1, 1.5): row -0.1, outside; (2, 0.5): row 1.3, outside;
  // (0, -0.5): row 0.3, column -0.4, outside; (2, 1.5): row 0.7,
  // column 2.4, outside; (0, 1.5): row -0.9; (2, -0.5): row 1.9.
  const float table[] = {kGap, kGap, kGap, kGap, 6, kGap, kGap, kGap, kGap};
  expect_table(out, {std::begin(table), std::end(table)});
}

// At each quarter the rotation is the side's exchange (up to rounding):
// the angles run as the sides do, the east 90 degrees on from the south.
TEST(RotateGrid, QuartersAreTheSides) {
  const int rows = 4, columns = 7;
  std::vector<float> grid(rows * columns);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>(i * i % 11);
  for (Side side : {Side::kSouth, Side::kEast, Side::kNorth, Side::kWest}) {
    SCOPED_TRACE(static_cast<int>(side));
    Rotation plan;
    const std::vector<float> out =
        rotated(grid, rows, columns, 90.0 * static_cast<int>(side), plan);
    const GridRef shape = turned_shape({grid.data(), rows, columns}, side);
    ASSERT_EQ(plan.rows, shape.rows);
    ASSERT_EQ(plan.columns, shape.columns);
    std::vector<float> exact(grid.size());
    turn_grid({grid.data(), rows, columns}, side, exact.data(), 1);
    expect_table(out, exact);
  }
}

// A long thin grid turned 45 degrees would cover millions of places; its
// turned places lie further apart instead, no more than the bounds.
TEST(RotateGrid, BoundedForLongGrids) {
  const Rotation plan = plan_rotation(2, 32767, 45, 3071, 4095);
  EXPECT_LE(plan.rows, 3071);
  EXPECT_LE(plan.columns, 4095);
  EXPECT_GE(plan.rows, 3000);  // the bound is used, not far undershot
  const double spacing = std::hypot(plan.row_down, plan.row_across);
  EXPECT_NEAR(spacing, std::hypot(plan.column_down, plan.column_across), 1e-12);
  EXPECT_GT(spacing, 1);
  // A small grid keeps its own spacing.
  const Rotation small = plan_rotation(30, 40, 30, 3071, 4095);
  EXPECT_NEAR(std::hypot(small.row_down, small.row_across), 1, 1e-12);
}

// The shape and the values the program draws: exact exchanges at the
// quarters, 360 the same as 0.
TEST(SeeGrid, QuartersExactAndFullTurnIsNone) {
  const int rows = 5, columns = 3;
  std::vector<float> grid(rows * columns);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = 0.05f + 0.0625f * static_cast<float>(i % 7);
  const GridRef ref{grid.data(), rows, columns};
  for (double degrees : {0.0, 90.0, 180.0, 270.0, 360.0, -270.0}) {
    SCOPED_TRACE(degrees);
    const Turn turn = turn_of(degrees);
    const GridRef shape = shape_seen(ref, turn);
    std::vector<float> seen(static_cast<size_t>(shape.rows) * shape.columns), exact(seen.size());
    see_grid(ref, turn, seen.data(), 2);
    turn_grid(ref, turn.side, exact.data(), 1);
    EXPECT_EQ(seen, exact);
  }
  const GridRef turned = shape_seen(ref, turn_of(30));
  EXPECT_EQ(turned.rows, 5);  // 2 x 0.5 + 4 x 0.866 = 4.46 toward the viewer
  EXPECT_EQ(turned.columns, 4);  // 2 x 0.866 + 4 x 0.5 = 3.73 across
}

}  // namespace

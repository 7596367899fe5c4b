#include "grid_rotate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/parts.h"
#include "grid_reduce.h"

namespace {

// How far outside the grid a point may stand and still be taken as on its
// edge: far above the rounding of the plan's sums, far below a place's
// distance.
constexpr double kEdge = 1e-6;

// How many places `spacing` apart fit along `extent`, the first at its start.
int places_along(double extent, double spacing) {
  return static_cast<int>(std::floor(extent / spacing + kEdge)) + 1;
}

// The place at or before `v` (0 to last) and how far `v` lies on toward
// the next: a point within rounding of a place is taken as on it, so that
// the place beyond, of no weight, does not make it a gap.
struct Between {
  size_t place;
  double on;
};
Between between(double v, size_t last) {
  size_t place = static_cast<size_t>(v);  // v is at least 0: truncation is the floor
  double on = v - static_cast<double>(place);
  if (on > 1 - kEdge) {
    ++place;
    on = 0;
  } else if (on < kEdge) {
    on = 0;
  }
  if (place >= last)
    return {last, 0};
  return {place, on};
}

}  // namespace

Turn turn_of(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0)
    a += 360.0;
  if (a >= 360.0)  // a tiny negative angle comes back as 360
    a = 0;
  const int quarter = std::min(static_cast<int>(a / 90.0), 3);
  return {static_cast<Side>(quarter), a - 90.0 * quarter};
}

Rotation plan_rotation(int rows, int columns, double degrees, int most_rows, int most_columns) {
  const double radians = std::fmod(degrees, 360.0) * (std::acos(-1.0) / 180.0);
  const double s = std::sin(radians), c = std::cos(radians);
  const double last_row = rows - 1, last_column = columns - 1;
  // The line of sight, toward the viewer, is (across s, down c): from the
  // south it runs down the grid's rows, from the east along its columns.
  // The viewer's right is (across c, down -s). A point's distance along
  // each is its place in the turned grid.
  const auto near = [&](double row, double column) { return column * s + row * c; };
  const auto right = [&](double row, double column) { return column * c - row * s; };
  double near_lo = 0, near_hi = 0, right_lo = 0, right_hi = 0;
  for (const double row : {0.0, last_row})
    for (const double column : {0.0, last_column}) {
      near_lo = std::min(near_lo, near(row, column));
      near_hi = std::max(near_hi, near(row, column));
      right_lo = std::min(right_lo, right(row, column));
      right_hi = std::max(right_hi, right(row, column));
    }
  const double near_extent = near_hi - near_lo, right_extent = right_hi - right_lo;
  double spacing = 1;
  Rotation plan;
  plan.rows = places_along(near_extent, spacing);
  plan.columns = places_along(right_extent, spacing);
  if (plan.rows > most_rows || plan.columns > most_columns) {
    spacing = std::max(most_rows > 1 ? near_extent / (most_rows - 1) : near_extent + 1,
                       most_columns > 1 ? right_extent / (most_columns - 1) : right_extent + 1);
    plan.rows = std::min(places_along(near_extent, spacing), std::max(most_rows, 1));
    plan.columns = std::min(places_along(right_extent, spacing), std::max(most_columns, 1));
  }
  // Centred: what the places leave over is shared between the two ends.
  const double near_start = near_lo + (near_extent - (plan.rows - 1) * spacing) / 2;
  const double right_start = right_lo + (right_extent - (plan.columns - 1) * spacing) / 2;
  plan.origin_column = near_start * s + right_start * c;
  plan.origin_row = near_start * c - right_start * s;
  plan.row_across = spacing * s;
  plan.row_down = spacing * c;
  plan.column_across = spacing * c;
  plan.column_down = -spacing * s;
  return plan;
}

void rotate_grid(const GridRef& grid, const Rotation& plan, float* out, unsigned threads) {
  const size_t out_rows = static_cast<size_t>(std::max(plan.rows, 0));
  const size_t out_columns = static_cast<size_t>(std::max(plan.columns, 0));
  const double last_row = grid.rows - 1, last_column = grid.columns - 1;
  const size_t columns = static_cast<size_t>(grid.columns);
  const size_t rows_last = static_cast<size_t>(grid.rows - 1);
  const float* in = grid.values;
  constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
  const unsigned parts = static_cast<unsigned>(
      std::clamp<size_t>(out_rows * out_columns >> 16, 1, std::max(threads, 1u)));
  run_in_parts(parts, [&](unsigned part) {
    const size_t lo = out_rows * part / parts;
    const size_t hi = out_rows * (part + 1) / parts;
    for (size_t i = lo; i < hi; ++i) {
      float* turned = out + i * out_columns;
      const double row_start = plan.origin_row + static_cast<double>(i) * plan.row_down;
      const double column_start = plan.origin_column + static_cast<double>(i) * plan.row_across;
      for (size_t j = 0; j < out_columns; ++j) {
        double r = row_start + static_cast<double>(j) * plan.column_down;
        double c = column_start + static_cast<double>(j) * plan.column_across;
        if (!(r >= -kEdge && r <= last_row + kEdge && c >= -kEdge && c <= last_column + kEdge)) {
          turned[j] = kGap;
          continue;
        }
        // The place above and left of the point, and how far the point lies
        // on toward the next row and column; a neighbour of no weight (the
        // point on a row or column, or at the grid's last) is not read.
        const Between row = between(std::clamp(r, 0.0, last_row), rows_last);
        const Between column = between(std::clamp(c, 0.0, last_column), columns - 1);
        const double fr = row.on, fc = column.on;
        const float* top = in + row.place * columns + column.place;
        double upper = top[0];
        if (fc > 0)
          upper = (1 - fc) * upper + fc * static_cast<double>(top[1]);
        double value = upper;
        if (fr > 0) {
          const float* bottom = top + columns;
          double lower = bottom[0];
          if (fc > 0)
            lower = (1 - fc) * lower + fc * static_cast<double>(bottom[1]);
          value = (1 - fr) * upper + fr * lower;
        }
        // A gap among the neighbours that weigh in makes the sum NaN.
        turned[j] = static_cast<float>(value);
      }
    }
  });
}

namespace {

Rotation plan_for(const GridRef& grid, Turn turn) {
  return plan_rotation(grid.rows, grid.columns, 90.0 * static_cast<int>(turn.side) + turn.past,
                       kMostDrawnRows, kMostDrawnColumns);
}

}  // namespace

GridRef shape_seen(const GridRef& grid, Turn turn) {
  if (turn.past == 0)
    return turned_shape(grid, turn.side);
  const Rotation plan = plan_for(grid, turn);
  return {grid.values, plan.rows, plan.columns};
}

void see_grid(const GridRef& grid, Turn turn, float* out, unsigned threads) {
  if (turn.past == 0)
    turn_grid(grid, turn.side, out, threads);
  else
    rotate_grid(grid, plan_for(grid, turn), out, threads);
}

// The interior of a row profile, filled column by column.
//
// A row profile is a polygon whose points 1 to n - 2 run strictly left to
// right, and whose first and last points close it with a vertical at each
// end, down (or up) to one horizontal line: the shape the viewer draws for
// every row of a grid. Under the even-odd rule every column of such a shape
// is covered by a single run of pixels (column_runs.h works them out), so it
// can be filled without sorting crossings scanline by scanline, with the same
// pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/screen.h"

// What one look along a polygon's points 1 to n - 2 finds (nothing for
// fewer than 4 points): their least and greatest scanline (points 1 to
// n - 3; the caller adds n - 2), and whether each next point lies strictly
// right of the one before, on the same column, and one 16-bit step across
// as points 1 and 2 lie. A row of tens of thousands of points is looked at
// many points at a time.
struct PointsLook {
  int16_t y_lo = INT16_MAX, y_hi = INT16_MIN;
  bool rising = true, level = true, steady = true;
};
PointsLook look_along(size_t n, const int16_t* points);

// Whether the n points (x, y pairs) form a row profile, given their look.
bool is_row_profile(size_t n, const int16_t* points, const PointsLook& look);
inline bool is_row_profile(size_t n, const int16_t* points) {
  return is_row_profile(n, points, look_along(n, points));
}

// Fills the interior of the row profile of n points, relative to the
// viewport's top left, exactly as the even-odd scanline fill would: pixels
// with centres at integer points, each scanline's crossings paired up, a
// pair c1 <= c2 covering X from ceil(c1) to ceil(c2) - 1. Only pixels in the
// viewport change.
void fill_row_profile(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                      const FillStyle& style);

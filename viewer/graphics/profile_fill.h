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

#include "screen.h"

// Whether the n points (x, y pairs) form a row profile.
bool is_row_profile(size_t n, const int16_t* points);

// Fills the interior of the row profile of n points, relative to the
// viewport's top left, exactly as the even-odd scanline fill would: pixels
// with centres at integer points, each scanline's crossings paired up, a
// pair c1 <= c2 covering X from ceil(c1) to ceil(c2) - 1. Only pixels in the
// viewport change.
void fill_row_profile(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                      const FillStyle& style);

// The grid seen from another side: its rows and columns exchanged or run
// backwards, so that the side facing the viewer becomes the last row and
// the surface is drawn as ever, from its first row to its last.
#pragma once

#include <cstddef>

#include "graphics/surface_source.h"

// A grid of rows x columns floats, row-major.
struct GridRef {
  const float* values = nullptr;
  int rows = 0;
  int columns = 0;
};

// The shape of `grid` seen from `from`: its rows and columns exchanged from
// the east and the west.
GridRef turned_shape(const GridRef& grid, Side from);

// Writes `grid` seen from `from` to `out` (room for rows x columns floats,
// not overlapping it), on up to `threads` threads. From the south it is the
// grid itself; from the north both rows and columns run backwards; from the
// east the grid's last column comes nearest, its last row on the left; from
// the west its first column comes nearest, its first row on the left.
void turn_grid(const GridRef& grid, Side from, float* out, unsigned threads);

// Drawing the surface: one filled polygon per row, first row first, so that
// each nearer row hides what the farther ones left inside its outline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "graphics/graphics.h"
#include "row_feed.h"
#include "row_layout.h"
#include "viewer.h"

int16_t* draw_surface() {
  // An all-zero pattern: the interiors take the background colour.
  static const char pattern[8] = {};
  int16_t x = getmaxx();
  int16_t y = getmaxy();
  SurfaceLayout layout = lay_out_surface(x, y, dim1, dim2, scale);
  setfillpattern(pattern, getmaxcolor());

  // One buffer serves every row: room for the longer side plus the two ends
  // of the baseline.
  size_t room = static_cast<size_t>(std::max(dim1, dim2)) + 2;
  auto* polypoints = static_cast<int16_t*>(std::malloc(room * 2 * sizeof(int16_t)));
  if (!polypoints) {
    // Give the display back first, so the report lands on the text console.
    graph_abort();
    std::fputs("out of memory\n", stdout);
    std::exit(1);
  }
  // A large grid's rows are laid out on other threads, ahead of this one.
  RowFeed rows(layout, ar, dim1, dim2, polypoints);
  for (int16_t y1 = 0; y1 < dim1; ++y1)
    fillpoly(static_cast<size_t>(dim2) + 2, rows.row(y1));
  return polypoints;
}

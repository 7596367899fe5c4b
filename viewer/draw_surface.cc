// Drawing the surface: one filled polygon per row, first row first, so that
// each nearer row hides what the farther ones left inside its outline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "graphics/graphics.h"
#include "grid_reduce.h"
#include "base/cores.h"
#include "row_feed.h"
#include "row_layout.h"
#include "row_pieces.h"
#include "viewer.h"

void shape_picture() {
  const unsigned threads = usable_cores();
  const DrawnShape drawn = drawn_shape(dim1, dim2, options.rows.value_or(0));
  if (drawn != DrawnShape{dim1, dim2}) {
    const size_t count = static_cast<size_t>(drawn.rows) * static_cast<size_t>(drawn.columns);
    auto* reduced = static_cast<float*>(std::malloc(count * sizeof(float)));
    if (!reduced) {
      std::fputs("out of memory\n", stdout);
      std::exit(1);
    }
    reduce_grid(ar, static_cast<size_t>(dim1), static_cast<size_t>(dim2), reduced,
                static_cast<size_t>(drawn.rows), static_cast<size_t>(drawn.columns), threads);
    std::fprintf(stderr, "zelto: %d x %d drawn as %d x %d (the highest value of each block)\n",
                 dim2, dim1, drawn.columns, drawn.rows);
    std::free(ar);
    ar = reduced;
    dim1 = static_cast<int16_t>(drawn.rows);
    dim2 = static_cast<int16_t>(drawn.columns);
  }
  // At the default height the values are drawn as they stand.
  if (options.height && *options.height != 1.0f)
    scale_heights(ar, static_cast<size_t>(dim1) * static_cast<size_t>(dim2), *options.height,
                  threads);
}

int16_t* draw_surface() {
  // An all-zero pattern: the interiors take the background colour.
  static const char pattern[8] = {};
  int16_t x = getmaxx();
  int16_t y = getmaxy();
  SurfaceLayout layout = lay_out_surface(x, y, dim1, dim2, scale);
  setfillpattern(pattern, getmaxcolor());

  // One buffer serves every row: room for the longer side plus the two ends
  // of the baseline.
  // A grid with gaps has a second room, for a row's pieces.
  size_t room = static_cast<size_t>(std::max(dim1, dim2)) + 2;
  auto* polypoints =
      static_cast<int16_t*>(std::malloc((gaps ? 2 : 1) * room * 2 * sizeof(int16_t)));
  if (!polypoints) {
    // Give the display back first, so the report lands on the text console.
    graph_abort();
    std::fputs("out of memory\n", stdout);
    std::exit(1);
  }
  // A large grid's rows are laid out on other threads, ahead of this one.
  RowFeed rows(layout, ar, dim1, dim2, polypoints);
  if (!gaps) {
    for (int16_t y1 = 0; y1 < dim1; ++y1)
      fillpoly(static_cast<size_t>(dim2) + 2, rows.row(y1));
    return polypoints;
  }
  // Each run of values is a piece of its own, so the gaps stay open.
  int16_t* piece = polypoints + 2 * room;
  for (int16_t y1 = 0; y1 < dim1; ++y1) {
    RowPieces pieces(ar + static_cast<size_t>(y1) * static_cast<size_t>(dim2), dim2,
                     rows.row(y1), piece);
    while (size_t n = pieces.next())
      fillpoly(n, piece);
  }
  return polypoints;
}

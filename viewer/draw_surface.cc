// Drawing the surface: one filled polygon per row, first row first, so that
// each nearer row hides what the farther ones left inside its outline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/reason.h"
#include "graphics/graphics.h"
#include "grid_reduce.h"
#include "grid_turn.h"
#include "base/cores.h"
#include "row_feed.h"
#include "row_layout.h"
#include "row_pieces.h"
#include "viewer.h"

float* whole_ar = nullptr;
int whole_rows = 0;
int whole_columns = 0;

bool keeps_whole_grid() {
  const char* device = std::getenv("ZELTO_DEVICE");
  return !(device && graph_names_file_device(device));
}

void shape_picture() {
  const unsigned threads = usable_cores();
  const DrawnShape drawn = drawn_shape(dim1, dim2, options.rows.value_or(0));
  if (drawn != DrawnShape{dim1, dim2}) {
    if (!store_drawn) {
      const size_t count = static_cast<size_t>(drawn.rows) * static_cast<size_t>(drawn.columns);
      auto* reduced = static_cast<float*>(std::malloc(count * sizeof(float)));
      if (!reduced) {
        std::fputs("out of memory\n", stdout);
        std::exit(1);
      }
      reduce_grid(ar, static_cast<size_t>(dim1), static_cast<size_t>(dim2), reduced,
                  static_cast<size_t>(drawn.rows), static_cast<size_t>(drawn.columns), threads);
      // The grid as read stays, for the window's closer views, which show
      // what the reduced picture can not; a picture written to a file is
      // never seen closer, and its memory goes.
      if (keeps_whole_grid()) {
        whole_ar = ar;
        whole_rows = dim1;
        whole_columns = dim2;
      } else {
        std::free(ar);
      }
      ar = reduced;
    }
    char said[128];
    std::snprintf(said, sizeof said, "%d x %d drawn as %d x %d (the highest value of each block)",
                  dim2, dim1, drawn.columns, drawn.rows);
    say_reason(said);
    dim1 = static_cast<int16_t>(drawn.rows);
    dim2 = static_cast<int16_t>(drawn.columns);
  }
  // At the default height the values are drawn as they stand.
  if (options.height && *options.height != 1.0f) {
    scale_heights(ar, static_cast<size_t>(dim1) * static_cast<size_t>(dim2), *options.height,
                  threads);
    if (whole_ar)
      scale_heights(whole_ar, static_cast<size_t>(whole_rows) * static_cast<size_t>(whole_columns),
                    *options.height, threads);
  }
}

std::vector<GridRef> view_levels() {
  std::vector<GridRef> levels;
  if (whole_ar)
    levels.push_back({whole_ar, whole_rows, whole_columns});
  levels.push_back({ar, dim1, dim2});
  return levels;
}

Turn first_turn() {
  if (options.turn)
    return turn_of(*options.turn);
  return {options.from.value_or(Side::kSouth), 0};
}

float* turn_picture() {
  const Turn turn = first_turn();
  if (turn.side == Side::kSouth && turn.past == 0)
    return nullptr;
  const GridRef south{ar, dim1, dim2};
  const GridRef shape = shape_seen(south, turn);
  const size_t count = static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.columns);
  auto* seen = static_cast<float*>(std::malloc(count * sizeof(float)));
  if (!seen) {
    std::fputs("out of memory\n", stdout);
    std::exit(1);
  }
  see_grid(south, turn, seen, usable_cores());
  // Between two sides the turned grid's corners lie outside the grid.
  if (turn.past != 0)
    gaps = true;
  float* kept = ar;
  ar = seen;
  dim1 = static_cast<int16_t>(shape.rows);
  dim2 = static_cast<int16_t>(shape.columns);
  return kept;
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
  const auto values_of = [&](int16_t y1) {
    return ar + static_cast<size_t>(y1) * static_cast<size_t>(dim2);
  };
  if (!gaps && !options.smooth) {
    // Every row whole: laid out where fillpolys takes them, on every core
    // for a large grid.
    fillpolys(static_cast<size_t>(dim1), static_cast<size_t>(dim2) + 2,
              [&](size_t y1, int16_t* points) {
                lay_out_row(layout, static_cast<int16_t>(y1), values_of(static_cast<int16_t>(y1)),
                            dim2, points);
              });
    return polypoints;
  }
  // A large grid's rows are laid out on other threads, ahead of this one.
  RowFeed rows(layout, ar, dim1, dim2, polypoints);
  // For --smooth, where each row's points lay before rounding.
  std::vector<double> exact(options.smooth ? (gaps ? 4 : 2) * room : 0);
  if (!gaps) {
    for (int16_t y1 = 0; y1 < dim1; ++y1) {
      const int16_t* points = rows.row(y1);
      if (exact.empty()) {
        fillpoly(static_cast<size_t>(dim2) + 2, points);
        continue;
      }
      lay_out_row_exact(layout, values_of(y1), dim2, points, exact.data());
      fillpoly_exact(static_cast<size_t>(dim2) + 2, points, exact.data());
    }
    return polypoints;
  }
  // Each run of values is a piece of its own, so the gaps stay open.
  int16_t* piece = polypoints + 2 * room;
  double* exact_piece = exact.data() + 2 * room;
  for (int16_t y1 = 0; y1 < dim1; ++y1) {
    const int16_t* points = rows.row(y1);
    RowPieces pieces(values_of(y1), dim2, points, piece);
    if (!exact.empty())
      lay_out_row_exact(layout, values_of(y1), dim2, points, exact.data());
    while (size_t n = pieces.next()) {
      if (exact.empty()) {
        fillpoly(n, piece);
        continue;
      }
      // The baseline's ends are whole; the vertices are the row's columns'.
      for (size_t i = 0; i < 2 * n; ++i) exact_piece[i] = piece[i];
      const size_t first = static_cast<size_t>(pieces.first());
      for (size_t j = 0; j + 2 < n; ++j)
        exact_piece[2 * j + 3] = exact[2 * (first + j) + 3];
      fillpoly_exact(n, piece, exact_piece);
    }
  }
  return polypoints;
}

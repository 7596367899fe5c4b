#include "reduced_text_load.h"

#include <cstdlib>
#include <new>

#include "grid_reduce.h"
#include "viewer/read/normalise.h"

bool load_text_reduced(TextSource& source, const std::string& name, const Say& say,
                       unsigned threads, int rows_asked, LoadedGrid* grid, bool* reduced) {
  *reduced = false;
  if (!load_grid_values(source, name, say, grid))
    return false;
  const size_t rows = static_cast<size_t>(grid->rows);
  const size_t columns = static_cast<size_t>(grid->columns);
  size_t count = rows * columns;
  const DrawnShape drawn = drawn_shape(grid->rows, grid->columns, rows_asked);
  if (drawn != DrawnShape{grid->rows, grid->columns}) {
    const size_t out_rows = static_cast<size_t>(drawn.rows);
    const size_t out_columns = static_cast<size_t>(drawn.columns);
    try {
      reduce_grid_in_place(grid->values, rows, columns, out_rows, out_columns, threads);
    } catch (const std::bad_alloc&) {
      // Its few working rows: the reader's report, as for the store.
      say("     out of memory\n");
      return false;
    }
    count = out_rows * out_columns;
    // The places after the drawn grid go back to the system; where they can
    // not, the store stays as it is, the drawn grid at its start.
    if (void* kept = std::realloc(grid->values, count * sizeof(float)))
      grid->values = static_cast<float*>(kept);
    *reduced = true;
  }
  normalise_on_threads(grid->values, count, grid->min, grid->max, threads);
  return true;
}

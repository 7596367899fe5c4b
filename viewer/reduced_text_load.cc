#include "reduced_text_load.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/huge_pages.h"
#include "grid_reduce.h"
#include "split_work.h"
#include "viewer/read/normalise.h"
#include "viewer/read/value_fold.h"

namespace {

// Places below which another thread costs more than it saves.
constexpr size_t kPlacesAThread = size_t{1} << 16;

unsigned parts_for(size_t places, unsigned threads) {
  return static_cast<unsigned>(std::clamp<size_t>(places / kPlacesAThread, 1, threads));
}

// The drawn grid, every place without a value, and the fold into it; none
// where there is no memory for them.
struct Fold {
  float* drawn = nullptr;
  std::unique_ptr<ValueFold> into;
  ~Fold() { std::free(drawn); }

  bool make(size_t rows, size_t columns, DrawnShape shape, unsigned threads) {
    const size_t count = static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.columns);
    drawn = static_cast<float*>(std::malloc(count * sizeof(float)));
    if (!drawn)
      return false;
    // Its pages are first touched here, tens of megabytes of them for a
    // big grid: in huge pages where the system gives them, on every core.
    ask_for_huge_pages(drawn, count * sizeof(float));
    split_work(count, parts_for(count, threads), [&](size_t begin, size_t end) {
      std::fill(drawn + begin, drawn + end, __builtin_nanf(""));
    });
    try {
      into = std::make_unique<ValueFold>(drawn, rows, columns, static_cast<size_t>(shape.rows),
                                         static_cast<size_t>(shape.columns));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

}  // namespace

bool load_text_reduced(TextSource& source, const std::string& name, const Say& say,
                       unsigned threads, int rows_asked, LoadedGrid* grid, bool* reduced) {
  *reduced = false;
  // The values that the threads read are folded into the drawn grid at
  // once, and never stored: only those the reads one by one take after
  // them are, and they are folded in once read.
  Fold fold;
  auto fold_for = [&](size_t rows, size_t columns) -> ValueFold* {
    const DrawnShape drawn = drawn_shape(static_cast<int>(rows), static_cast<int>(columns),
                                         rows_asked);
    if (drawn == DrawnShape{static_cast<int>(rows), static_cast<int>(columns)} ||
        !fold.make(rows, columns, drawn, threads))
      return nullptr;
    return fold.into.get();
  };
  if (!load_grid_values(source, name, say, grid, fold_for))
    return false;
  const size_t rows = static_cast<size_t>(grid->rows);
  const size_t columns = static_cast<size_t>(grid->columns);
  size_t count = rows * columns;
  const DrawnShape drawn = drawn_shape(grid->rows, grid->columns, rows_asked);
  if (fold.into) {
    const size_t from = fold.into->folded();
    const size_t left = count - from;
    split_work(left, parts_for(left, threads), [&](size_t begin, size_t end) {
      fold.into->take(grid->values + from + begin, from + begin, end - begin);
    });
    std::free(grid->values);
    grid->values = fold.drawn;
    fold.drawn = nullptr;
    count = static_cast<size_t>(drawn.rows) * static_cast<size_t>(drawn.columns);
    *reduced = true;
  } else if (drawn != DrawnShape{grid->rows, grid->columns}) {
    // No memory for a drawn grid beside the store: it is reduced in the
    // store itself.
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

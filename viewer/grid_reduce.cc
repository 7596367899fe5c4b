#include "grid_reduce.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "split_work.h"

namespace {

// The higher of a and b, where not a number is no value: a when b is not a
// number, b when a is not. Written as a choice between the two, so that a
// row of them is taken many at a time.
inline float higher(float a, float b) { return a >= b || b != b ? a : b; }

// Values below which another thread costs more than it saves.
constexpr size_t kValuesAThread = 1 << 16;

unsigned threads_for(size_t values, unsigned threads) {
  return static_cast<unsigned>(std::clamp<size_t>(values / kValuesAThread, 1, std::max(threads, 1u)));
}

}  // namespace

DrawnShape drawn_shape(int rows, int columns, int rows_asked) {
  DrawnShape shape{rows, columns};
  if (rows_asked > 0)
    shape.rows = std::min(shape.rows, rows_asked);
  shape.rows = std::min(shape.rows, kMostDrawnRows);
  shape.columns = std::min(shape.columns, kMostDrawnColumns);
  return shape;
}

void reduce_block(const float* rows, size_t count, size_t columns, const size_t* first,
                  size_t out_columns, float* band, float* out) {
  std::copy(rows, rows + columns, band);
  for (size_t r = 1; r < count; ++r) {
    const float* row = rows + r * columns;
    for (size_t c = 0; c < columns; ++c)
      band[c] = higher(band[c], row[c]);
  }
  for (size_t j = 0; j < out_columns; ++j) {
    float most = band[first[j]];
    for (size_t c = first[j] + 1; c < first[j + 1]; ++c)
      most = higher(most, band[c]);
    out[j] = most;
  }
}

std::vector<size_t> block_starts(size_t drawn, size_t whole) {
  std::vector<size_t> first(drawn + 1);
  for (size_t j = 0; j <= drawn; ++j)
    first[j] = block_start(j, drawn, whole);
  return first;
}

namespace {

// Drawn rows [begin, end) of the grid reduced into `out`, drawn row i at
// out + (i - begin) x out_columns; the rows shared among up to `threads`
// threads.
void reduce_rows(const float* values, size_t rows, size_t columns, size_t out_rows,
                 size_t out_columns, size_t begin, size_t end, float* out, unsigned threads) {
  if (begin >= end)
    return;
  // Where each drawn column's block begins, for every drawn row alike.
  const std::vector<size_t> first = block_starts(out_columns, columns);
  const size_t read = (block_start(end, out_rows, rows) - block_start(begin, out_rows, rows)) *
                      columns;
  const size_t parts = std::min<size_t>(threads_for(read, threads), end - begin);
  // A row for each share's highest values down a band, taken before any
  // thread starts, so that no thread meets a failed allocation.
  std::unique_ptr<float[]> bands(new float[parts * columns]);

  auto reduce_share = [&](size_t share) {
    float* band = bands.get() + share * columns;
    for (size_t i = begin + share * (end - begin) / parts;
         i < begin + (share + 1) * (end - begin) / parts; ++i) {
      const size_t top = block_start(i, out_rows, rows);
      const size_t bottom = block_start(i + 1, out_rows, rows);
      reduce_block(values + top * columns, bottom - top, columns, first.data(), out_columns, band,
                   out + (i - begin) * out_columns);
    }
  };
  // One share a thread.
  split_work(parts, static_cast<unsigned>(parts), [&](size_t from, size_t to) {
    for (size_t share = from; share < to; ++share)
      reduce_share(share);
  });
}

}  // namespace

void reduce_grid(const float* values, size_t rows, size_t columns, float* out, size_t out_rows,
                 size_t out_columns, unsigned threads) {
  reduce_rows(values, rows, columns, out_rows, out_columns, 0, out_rows, out, threads);
}

void reduce_grid_in_place(float* values, size_t rows, size_t columns, size_t out_rows,
                          size_t out_columns, unsigned threads) {
  // The drawn grid takes the first out_rows x out_columns places. The
  // blocks of the first `head` drawn rows begin inside them, and may be
  // written over by any drawn row: they go to a buffer of their own first.
  // Every later block begins beyond them, so the drawn rows after the head
  // are written straight to their places, over values already taken.
  const size_t drawn = out_rows * out_columns;
  size_t head = 0;
  while (head < out_rows && block_start(head, out_rows, rows) * columns < drawn)
    ++head;
  std::unique_ptr<float[]> first_rows(new float[head * out_columns]);
  reduce_rows(values, rows, columns, out_rows, out_columns, 0, head, first_rows.get(), threads);
  reduce_rows(values, rows, columns, out_rows, out_columns, head, out_rows,
              values + head * out_columns, threads);
  std::copy(first_rows.get(), first_rows.get() + head * out_columns, values);
}

void scale_heights(float* values, size_t count, float height, unsigned threads) {
  split_work(count, threads_for(count, threads), [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k)
      values[k] *= height;
  });
}

#include "value_fold.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "viewer/grid_reduce.h"
#include "viewer/read/grid_values.h"

namespace {

// The higher of a and b, where not a number is no value, as reduce_grid
// takes it.
inline float higher(float a, float b) { return a >= b || b != b ? a : b; }

// The drawn place takes `value` where it is the higher; other threads may
// fold into the same place at once.
void fold_into(float& place, float value) {
  std::atomic_ref<float> at(place);
  float was = at.load(std::memory_order_relaxed);
  for (;;) {
    const float now = higher(was, value);
    if (std::memcmp(&now, &was, sizeof now) == 0 ||
        at.compare_exchange_weak(was, now, std::memory_order_relaxed))
      return;
  }
}

}  // namespace

ValueFold::ValueFold(float* drawn, size_t rows, size_t columns, size_t out_rows,
                     size_t out_columns)
    : drawn_(drawn),
      rows_(rows),
      columns_(columns),
      out_rows_(out_rows),
      out_columns_(out_columns),
      first_(block_starts(out_columns, columns)),
      column_of_(columns),
      span_(1) {
  // The largest power of two no longer than the narrowest block.
  size_t narrowest = columns;
  for (size_t j = 0; j < out_columns; ++j)
    narrowest = std::min(narrowest, first_[j + 1] - first_[j]);
  while (span_ * 2 <= narrowest)
    span_ *= 2;
  for (size_t j = 0; j < out_columns; ++j)
    std::fill(column_of_.begin() + static_cast<long>(first_[j]),
              column_of_.begin() + static_cast<long>(first_[j + 1]), static_cast<unsigned>(j));
}

namespace {

// What a fold needs of its grid, handed to the clones below: a member
// function's clones are not made by every compiler.
struct FoldShape {
  float* drawn;
  size_t rows, columns, out_rows, out_columns, span;
  const size_t* first;
  const unsigned* column_of;
};

// The band's passes eight values at a time where the machine has them. The
// clones' resolver runs while the program is being loaded, before the
// thread checker has set itself up, and checked code there crashes it.
#if defined(__SANITIZE_THREAD__)
#define ZELTO_FOLD_CLONES
#else
#define ZELTO_FOLD_CLONES __attribute__((target_clones("avx2", "default")))
#endif
ZELTO_FOLD_CLONES void fold_values(const FoldShape& s, const float* values, size_t at, size_t n) {
  // Each drawn row's part of the places is taken down its columns into a
  // band first, a column's highest value, and the band then across into the
  // drawn places, as reduce_block does a whole block.
  float band[kLargestDimension];
  const size_t start = at, end = at + n;
  while (at < end) {
    const size_t row = at / s.columns;
    const size_t i = ((row + 1) * s.out_rows - 1) / s.rows;  // its drawn row
    const size_t part_end = std::min(end, block_start(i + 1, s.out_rows, s.rows) * s.columns);
    // The columns the part covers: within one row, from its first place's
    // up to its last place's; across rows, all of them, those it does not
    // cover left without a value, which counts for nothing.
    const bool one_row = (part_end - 1) / s.columns == row;
    const size_t low = one_row ? at % s.columns : 0;
    const size_t high = one_row ? (part_end - 1) % s.columns + 1 : s.columns;
    std::fill(band + low, band + high, __builtin_nanf(""));
    for (size_t p = at; p < part_end;) {
      const size_t c = p % s.columns;
      const size_t piece = std::min(part_end - p, s.columns - c);
      const float* v = values + (p - start);
      for (size_t k = 0; k < piece; ++k)
        band[c + k] = higher(band[c + k], v[k]);
      p += piece;
    }
    // The first drawn column's block may begin before the covered columns
    // do, and is taken as it stands. Each place of the band then takes the
    // highest of the span places from it on (fewer at the covered columns'
    // end), in doublings: every later block, of at least span columns and
    // at most twice that, is the highest of its first such run and its
    // last, which overlap.
    const size_t first_column = s.column_of[low];
    const size_t first_end = std::min(s.first[first_column + 1], high);
    float first_most = band[low];
    for (size_t c = low + 1; c < first_end; ++c)
      first_most = higher(first_most, band[c]);
    for (size_t run = 1; run < s.span; run *= 2)
      for (size_t c = first_end; c + run < high; ++c)
        band[c] = higher(band[c], band[c + run]);
    float* out = s.drawn + i * s.out_columns;
    fold_into(out[first_column], first_most);
    for (size_t j = first_column + 1; j <= s.column_of[high - 1]; ++j) {
      const size_t from = s.first[j], to = std::min(s.first[j + 1], high);
      fold_into(out[j], higher(band[from], band[to - from > s.span ? to - s.span : from]));
    }
    at = part_end;
  }
}

}  // namespace

void ValueFold::take(const float* values, size_t at, size_t n) {
  fold_values({drawn_, rows_, columns_, out_rows_, out_columns_, span_, first_.data(),
               column_of_.data()},
              values, at, n);
}

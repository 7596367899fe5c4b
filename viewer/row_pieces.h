// A row broken at the places that hold no value: each run of values is a
// piece of its own, closed to the baseline at its ends, so that a gap in the
// grid (a lake, a void, a mask) shows as a gap in the row.
#pragma once

#include <cstddef>
#include <cstdint>

// The pieces of one row. `values` are the row's columns values (NaN where a
// place holds none); `points` its columns + 2 points as lay_out_row lays
// them out. Gives each piece in turn, from the left, as the (x, y) pairs of
// its polygon in `room` (columns + 2 points): the baseline under its first
// column, a vertex per column of the run, the baseline under its last. A
// row without gaps is one piece, the very polygon of lay_out_row.
class RowPieces {
 public:
  RowPieces(const float* values, int16_t columns, const int16_t* points, int16_t* room)
      : values_(values), columns_(columns), points_(points), room_(room) {}
  // The next piece's point count, its points in room; 0 when no piece is left.
  size_t next();
  // The first column of the piece last given.
  int16_t first() const { return first_; }

 private:
  const float* values_;
  int16_t columns_;
  const int16_t* points_;
  int16_t* room_;
  int16_t column_ = 0;  // where the search for the next run begins
  int16_t first_ = 0;
};

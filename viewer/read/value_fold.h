// Values folded into the grid as drawn as they are read, for a grid drawn
// reduced whose values as read are never looked at again: each drawn place
// keeps the highest value of its block (as reduce_grid takes it), and the
// values need no store of their own.
#pragma once

#include <cstddef>
#include <vector>

class ValueFold {
 public:
  // `drawn` has room for out_rows x out_columns places, each not a number
  // (no value yet); out_rows and out_columns are at most the grid's rows and
  // columns, and at least 1.
  ValueFold(float* drawn, size_t rows, size_t columns, size_t out_rows, size_t out_columns);

  // Folds the values of the grid's places [at, at + n) into their drawn
  // places. Threads may fold at once, each its own places.
  void take(const float* values, size_t at, size_t n);

  // The places from 0 up to this one were folded rather than stored; the
  // reader that folds them says so.
  size_t folded() const { return folded_; }
  void set_folded(size_t places) { folded_ = places; }

 private:
  float* drawn_;
  size_t rows_, columns_, out_rows_, out_columns_;
  std::vector<size_t> first_;        // where each drawn column's block begins
  std::vector<unsigned> column_of_;  // the drawn column of each column
  size_t span_;  // a power of two, at most the narrowest block's columns
  size_t folded_ = 0;
};

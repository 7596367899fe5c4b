// Reading a grid file's header and values out of its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "text_source.h"

// Each dimension of a grid runs from 1 to this.
constexpr int64_t kLargestDimension = 32767;

struct GridHeader {
  int64_t columns = 0;  // the first number of the file
  int64_t rows = 0;     // the second; a number that cannot be read stays 0
};

GridHeader read_header(TextSource& source);
bool header_is_valid(const GridHeader& header);

struct ValueReport {
  size_t read = 0;            // values read before the reads stopped
  bool complete = false;      // every place was read from the file
  bool non_finite = false;    // reading ended at a value beyond the floats
  size_t end_index = 0;       // the first place not read, or the non-finite one
  // The raw range of the values read. They start beyond every finite float,
  // so the first value read sets both.
  long double min = 9.99e100;
  long double max = -9.99e100;
};

// Reads rows x columns values into the store, row by row, one value after
// the other, calling on_row as each row begins. A read that finds no number
// leaves the last value read in its place, and since the byte that stopped
// it is never passed, in every later place too. A non-finite value ends the
// reading at once. These are the reads as they are defined, which the block
// scan (read_values, in parallel_scan.h) must match.
ValueReport read_values_one_by_one(TextSource& source, float* store, size_t rows,
                                   size_t columns, const std::function<void()>& on_row);

// Where reading into the store has got to, shared by the reads one by one and
// the block scan, so that one can hand over to the other at any value.
class ValueFill {
 public:
  ValueFill(float* store, size_t rows, size_t columns, const std::function<void()>& on_row)
      : store_(store), rows_(rows), columns_(columns), total_(rows * columns), on_row_(on_row) {}

  size_t left() const { return total_ - ind_; }
  // The progress call of the next place's row, if that row has not begun:
  // a row begins as soon as the one before it is read, before any of its
  // own text is waited for.
  void begin_row() { begin_rows_to(ind_); }
  // Places the next values, at most left() of them, that came from the file;
  // their smallest and largest are given, for speed. The row of the place
  // after them begins.
  void place(const float* values, size_t n, float min, float max);
  // Takes the next n places, at most left(), as filled already (by other
  // threads, straight into the store) with values from the file, whose
  // smallest, largest and last are given; every row up to the place after
  // them begins.
  void filled(size_t n, float min, float max, float last);
  // The store and its number of places.
  float* store() const { return store_; }
  size_t total() const { return total_; }
  // Reads the rest one value at a time.
  void read_rest(TextSource& source);
  // Gives every place not read the last value read, and the report.
  ValueReport finish();

 private:
  // The progress call for every row begun up to place `index`.
  void begin_rows_to(size_t index);

  float* store_;
  size_t rows_;
  size_t columns_;
  size_t total_;
  const std::function<void()>& on_row_;
  size_t ind_ = 0;
  size_t rows_begun_ = 0;
  float rr_ = 0;  // what a place gets when nothing at all could be read
  bool non_finite_ = false;
  ValueReport report_;
};

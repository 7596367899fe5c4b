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

// Reads rows x columns values into the store, row by row, calling on_row as
// each row begins. A read that finds no number leaves the last value read in
// its place, and since the byte that stopped it is never passed, in every
// later place too. A non-finite value ends the reading at once.
ValueReport read_values(TextSource& source, float* store, size_t rows, size_t columns,
                        const std::function<void()>& on_row);

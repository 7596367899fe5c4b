#include "grid_values.h"

#include <algorithm>
#include <cmath>

GridHeader read_header(TextSource& source) {
  GridHeader header;
  read_integer(source, &header.columns);
  read_integer(source, &header.rows);
  return header;
}

bool header_is_valid(const GridHeader& header) {
  auto fits = [](int64_t n) { return n >= 1 && n <= kLargestDimension; };
  return fits(header.columns) && fits(header.rows);
}

ValueReport read_values(TextSource& source, float* store, size_t rows, size_t columns,
                        const std::function<void()>& on_row) {
  ValueReport report;
  float rr = 0;  // what a place gets when nothing at all could be read
  bool reading = true;
  size_t ind = 0;
  for (size_t ii = 0; ii < rows; ++ii) {
    on_row();
    size_t row_end = ind + columns;
    for (; reading && ind < row_end; ++ind) {
      if (!read_real(source, &rr)) {
        reading = false;
        break;
      }
      if (!std::isfinite(rr)) {
        report.non_finite = true;
        report.end_index = ind;
        return report;
      }
      store[ind] = rr;
      // The comparisons are made in extended precision, as two separate
      // tests: the first value read sets both.
      long double value = rr;
      if (value > report.max)
        report.max = value;
      if (value < report.min)
        report.min = value;
      ++report.read;
    }
    // Once a read has failed every later one fails at the same byte, so the
    // rest of the row simply repeats the last value read.
    std::fill(store + ind, store + row_end, rr);
    ind = row_end;
  }
  report.complete = report.read == rows * columns;
  report.end_index = report.read;
  return report;
}

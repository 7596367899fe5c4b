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

void ValueFill::begin_rows_to(size_t index) {
  const size_t row = index / columns_;
  for (; rows_begun_ <= row && rows_begun_ < rows_; ++rows_begun_)
    on_row_();
}

void ValueFill::place(const float* values, size_t n, float min, float max) {
  if (n == 0)
    return;
  // Row by row, so that each row's progress call comes before its values.
  for (size_t done = 0; done < n;) {
    begin_rows_to(ind_);
    const size_t piece = std::min(n - done, columns_ - ind_ % columns_);
    std::copy(values + done, values + done + piece, store_ + ind_);
    ind_ += piece;
    done += piece;
  }
  ind_ -= n;
  filled(n, min, max, values[n - 1]);
}

void ValueFill::filled(size_t n, float min, float max, float last) {
  if (n == 0)
    return;
  ind_ += n;
  begin_rows_to(ind_);
  rr_ = last;
  report_.read += n;
  // Widening is exact, so the float comparisons are the extended ones.
  if (static_cast<long double>(max) > report_.max)
    report_.max = max;
  if (static_cast<long double>(min) < report_.min)
    report_.min = min;
}

void ValueFill::read_rest(TextSource& source) {
  for (; ind_ < total_; ++ind_) {
    begin_rows_to(ind_);
    if (!read_real(source, &rr_))
      return;
    if (!std::isfinite(rr_)) {
      non_finite_ = true;
      return;
    }
    store_[ind_] = rr_;
    // The comparisons are made in extended precision, as two separate
    // tests: the first value read sets both.
    long double value = rr_;
    if (value > report_.max)
      report_.max = value;
    if (value < report_.min)
      report_.min = value;
    ++report_.read;
  }
}

ValueReport ValueFill::finish() {
  if (non_finite_) {
    report_.non_finite = true;
    report_.end_index = ind_;
    return report_;
  }
  // Once a read has failed every later one fails at the same byte, so every
  // later place simply repeats the last value read; each row still begins.
  for (size_t row = ind_ / columns_; ind_ < total_; ++row) {
    begin_rows_to(ind_);
    const size_t row_end = std::min(total_, (row + 1) * columns_);
    std::fill(store_ + ind_, store_ + row_end, rr_);
    ind_ = row_end;
  }
  report_.complete = report_.read == total_;
  report_.end_index = report_.read;
  return report_;
}

ValueReport read_values_one_by_one(TextSource& source, float* store, size_t rows,
                                   size_t columns, const std::function<void()>& on_row) {
  ValueFill fill(store, rows, columns, on_row);
  fill.read_rest(source);
  return fill.finish();
}

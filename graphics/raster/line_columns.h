// The pixels of a line, column by column.
//
// draw_line steps a line along its major axis and rounds the minor
// coordinate, so the pixels it sets in any one screen column are a single
// run of scanlines: one pixel for a line that is at least as wide as it is
// tall, a run for a steeper one. A front-to-back drawing that walks the
// screen by columns asks for that run without drawing the line.
#pragma once

#include <algorithm>
#include <cstdint>

// Scanlines lo to hi, both included; none when lo > hi.
struct ScanRun {
  int64_t lo;
  int64_t hi;
};

// The line from (ax, ay) to (bx, by) as draw_line sets its pixels, asked
// column by column. Coordinates are within +-2^28, so that every product
// below fits in 64 bits.
class LineColumns {
 public:
  LineColumns(int64_t ax, int64_t ay, int64_t bx, int64_t by);

  // The columns the line has pixels in.
  int64_t first_x() const { return x_major_ ? maj0_ : min_lo_; }
  int64_t last_x() const { return x_major_ ? maj0_ + dmaj_ : min_hi_; }

  // Its pixels in column x, none outside first_x() to last_x().
  ScanRun at(int64_t x) const;

  // Its pixels in every column from `from` to `to` that it has pixels in,
  // as at() gives them, each passed to run(x, lo, hi) (in no set order of
  // columns). Only the first column needs a division, and none where the
  // walk starts at an end of the line or the line has one column to the
  // side for each step along it: an edge of a profile whose columns lie one
  // pixel apart costs a few additions a column.
  template <class Run>
  void each(int64_t from, int64_t to, Run&& run) const;

 private:
  // As draw_line traces it: from the end with the smaller major coordinate,
  // the minor one min0 + round(dmin * t / dmaj) at major maj0 + t.
  bool x_major_;
  int64_t maj0_, min0_, dmaj_, dmin_;
  int64_t min_lo_, min_hi_;  // the minor coordinate's range
};

// Floor and ceiling of a / b, b > 0.
inline int64_t floor_over(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return q - (a % b < 0);
}

template <class Run>
void LineColumns::each(int64_t from, int64_t to, Run&& run) const {
  from = std::max(from, first_x());
  to = std::min(to, last_x());
  if (from > to) return;
  if (x_major_) {
    // One pixel a column: min0 + floor(num / den) with num = 2 dmin t +
    // dmaj at t = x - maj0, num stepping by 2 dmin, |2 dmin| <= den.
    if (dmaj_ == 0) return run(from, min0_, min0_);
    const int64_t den = 2 * dmaj_, step = 2 * dmin_;
    int64_t q = 0, r = dmaj_;  // at t = 0
    if (from != maj0_) {
      const int64_t num = step * (from - maj0_) + dmaj_;
      q = floor_over(num, den);
      r = num - q * den;
    }
    for (int64_t x = from; x <= to; ++x) {
      run(x, min0_ + q, min0_ + q);
      r += step;
      if (r >= den) {
        r -= den;
        ++q;
      } else if (r < 0) {
        r += den;
        --q;
      }
    }
    return;
  }
  if (dmin_ == 0) return run(from, maj0_, maj0_ + dmaj_);
  // Steeper than wide. Column k = x - min0 holds the t of at()'s two
  // bounds. Going right (dmin > 0) it ends before c(k) = ceil(dmaj (2k + 1)
  // / (2 dmin)) and begins at c(k - 1), or 0; going left (dmin < 0),
  // column -j ends at f(j) = floor(dmaj (2j + 1) / (2 |dmin|)) and begins
  // after f(j - 1), or at 0. Each bound steps by 2 dmaj over 2 |dmin|, a
  // quotient and a remainder carried.
  const int64_t d = dmin_ > 0 ? dmin_ : -dmin_;
  const int64_t den = 2 * d;
  const int64_t whole = dmaj_ / d, part = 2 * dmaj_ - whole * den;
  // The bound for index i (k going right, j going left), and the one after.
  int64_t i = dmin_ > 0 ? from - min0_ : min0_ - to;
  const int64_t last = dmin_ > 0 ? to - min0_ : min0_ - from;
  // Going right the bound is ceil(n / den) = floor((n + den - 1) / den).
  const int64_t bias = dmin_ > 0 ? den - 1 : 0;
  int64_t q, r;
  const auto start = [&](int64_t at) {
    const int64_t num = dmaj_ * (2 * at + 1) + bias;
    if (d == 1) {
      q = num >> 1;
      r = num & 1;
    } else {
      q = floor_over(num, den);
      r = num - q * den;
    }
  };
  const auto next = [&] {
    q += whole;
    r += part;
    if (r >= den) {
      r -= den;
      ++q;
    }
  };
  // The bound before index i: where its column begins.
  int64_t begin = 0;
  if (i > 0) {
    start(i - 1);
    begin = dmin_ > 0 ? q : q + 1;
    next();
  } else {
    start(i);
  }
  for (;; ++i) {
    const int64_t end = std::min(dmin_ > 0 ? q - 1 : q, dmaj_);
    run(dmin_ > 0 ? min0_ + i : min0_ - i, maj0_ + begin, maj0_ + end);
    if (i == last) return;
    begin = dmin_ > 0 ? q : q + 1;
    next();
  }
}

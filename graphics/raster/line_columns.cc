// A line's run in a column.
//
// At major coordinate maj0 + t, for t from 0 to dmaj, the minor coordinate is
// min0 + floor((2 dmin t + dmaj) / (2 dmaj)), an exact half rounding toward
// +infinity. A line wide enough to step along x has one pixel per column. A
// steep one steps along y, and its pixels in column x are the t where that
// rounding gives k = x - min0:
//   2 dmaj k <= 2 dmin t + dmaj < 2 dmaj (k + 1),
// that is 2 dmin t >= dmaj (2k - 1) and -2 dmin t >= 1 - dmaj (2k + 1), a
// range of t because the rounding is monotone in t.
#include "line_columns.h"

#include <algorithm>

namespace {

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Narrows [lo, hi] to the integers t with a * t >= b.
void keep_at_least(int64_t a, int64_t b, int64_t& lo, int64_t& hi) {
  if (a > 0)
    lo = std::max(lo, ceil_div(b, a));
  else if (a < 0)
    hi = std::min(hi, floor_div(b, a));
  else if (b > 0)
    hi = lo - 1;
}

}  // namespace

LineColumns::LineColumns(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  int64_t dx = bx - ax, dy = by - ay;
  x_major_ = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  if (x_major_ ? dx < 0 : dy < 0) {
    std::swap(ax, bx);
    std::swap(ay, by);
    dx = -dx;
    dy = -dy;
  }
  maj0_ = x_major_ ? ax : ay;
  min0_ = x_major_ ? ay : ax;
  dmaj_ = x_major_ ? dx : dy;
  dmin_ = x_major_ ? dy : dx;
  min_lo_ = std::min(ax, bx);
  min_hi_ = std::max(ax, bx);
}

ScanRun LineColumns::at(int64_t x) const {
  if (x < first_x() || x > last_x()) return {0, -1};
  if (x_major_) {
    if (dmaj_ == 0) return {min0_, min0_};  // a single point
    const int64_t y = min0_ + floor_div(2 * dmin_ * (x - maj0_) + dmaj_, 2 * dmaj_);
    return {y, y};
  }
  const int64_t k = x - min0_;
  int64_t lo = 0, hi = dmaj_;
  keep_at_least(2 * dmin_, dmaj_ * (2 * k - 1), lo, hi);
  keep_at_least(-2 * dmin_, 1 - dmaj_ * (2 * k + 1), lo, hi);
  return {maj0_ + lo, maj0_ + hi};
}

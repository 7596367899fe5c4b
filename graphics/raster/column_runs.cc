// A row profile's runs, column by column.
//
// Call the profile's points P0 .. Pm (m = n - 1), the chain P1 .. Pm-1 with
// strictly increasing x, and B the y of P0 and Pm. For X with
// x(Pi) <= X < x(Pi+1), the edges wholly at or left of X are the vertical at
// the left end and the chain's edges up to Pi; the y ranges they cross chain
// up from B to y(Pi), so together they count an odd number of times exactly
// on the scanlines between B and y(Pi), [min, max). Edge Pi Pi+1 adds the
// scanlines where it crosses at or left of X, a run that starts or ends at
// y(Pi), and nothing else reaches X. The two runs share their end at y(Pi),
// so what they leave covered is again one run: the scanlines between B and a
// single boundary v, [min(v, B), max(v, B)).
//
// With dx = x(Pi+1) - x(Pi) > 0, dy = y(Pi+1) - y(Pi) and
// g = floor((X - x(Pi)) |dy| / dx), the edge crosses scanline Y at or left
// of X for Y from y(Pi) to y(Pi) + g when it goes down (dy > 0), so
// v = y(Pi) + g + 1; and for Y from y(Pi) - g to y(Pi) - 1 when it goes up,
// so v = y(Pi) - g, which also serves a level edge (g = 0).
#include "column_runs.h"

#include <algorithm>

namespace {

// The first chain edge Pi Pi+1 (1 <= i <= n - 3) that reaches right of x:
// the chain point before the first one right of x.
size_t first_edge_right_of(size_t n, const int16_t* points, int32_t x) {
  size_t lo = 1, hi = n - 2;  // points[2 * hi] > x, as x < x(Pn-2)
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (points[2 * mid] > x)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

}  // namespace

ColumnSpan profile_columns(size_t n, const int16_t* points, int32_t columns) {
  return {std::max<int32_t>(points[2], 0), std::min<int32_t>(points[2 * (n - 2)], columns)};
}

void profile_column_runs(size_t n, const int16_t* points, ColumnSpan span, int32_t rows,
                         int16_t* top, int16_t* bottom) {
  const int32_t from = span.from, to = span.to;
  if (from >= to) return;
  const int32_t base = points[1];
  size_t i = first_edge_right_of(n, points, from);
  uint32_t reciprocal_of = 0;
  uint64_t reciprocal = 0;
  for (int32_t x = from; x < to; ++i) {
    const int32_t xp = points[2 * i], yp = points[2 * i + 1];
    const int32_t xq = points[2 * i + 2], yq = points[2 * i + 3];
    const auto dx = static_cast<uint32_t>(xq - xp);
    const int32_t dy = yq - yp;
    const uint32_t rise = static_cast<uint32_t>(dy < 0 ? -dy : dy);
    const int32_t down = dy > 0;
    // g and its remainder r over dx at column x, stepped one column at a
    // time. Only where the span cuts into an edge does its first column
    // need a division; (X - x(Pi)) |dy| < 2^32, as both are below 2^16.
    uint32_t g = 0, r = 0;
    if (x != xp) {
      const uint32_t start = static_cast<uint32_t>(x - xp) * rise;
      g = start / dx;
      r = start % dx;
    }
    // |dy| / dx as a multiplication by m = floor(2^32 / dx) + 1: with
    // e = m dx - 2^32 in (0, dx], |dy| m / 2^32 exceeds |dy| / dx by
    // |dy| e / (dx 2^32) < 1 / dx, too little to reach the next integer.
    // The columns of an evenly spaced profile all share one dx, so m is
    // worked out once.
    if (dx != reciprocal_of) {
      reciprocal = (uint64_t{1} << 32) / dx + 1;
      reciprocal_of = dx;
    }
    const auto step = static_cast<uint32_t>((rise * reciprocal) >> 32);
    const uint32_t step_r = rise - step * dx;
    for (const int32_t stop = std::min(xq, to); x < stop; ++x) {
      const int32_t v = down ? yp + static_cast<int32_t>(g) + 1 : yp - static_cast<int32_t>(g);
      top[x - from] = static_cast<int16_t>(std::clamp(std::min(v, base), 0, rows));
      bottom[x - from] = static_cast<int16_t>(std::clamp(std::max(v, base), 0, rows));
      r += step_r;
      const bool carry = r >= dx;
      r -= carry ? dx : 0;
      g += step + carry;
    }
  }
}

/*
 * Computes the surface's pixel steps in 64 bits and judges from those same steps whether the
 * picture fits 16-bit coordinates.
 */
#include "wide_layout.h"

#include <cmath>

namespace {

constexpr long double kTwoTo63 = 9223372036854775808.0L;

int64_t trunc64(long double v) {
  // The negated comparison sends NaN to 0 as well; casting it, or anything from 2^63 up, is
  // undefined.
  if (!(std::fabs(v) < kTwoTo63))
    return 0;
  return static_cast<int64_t>(v);
}

}  // namespace

WideLayout lay_out_wide(int64_t maxx, int64_t maxy, int rows, int columns, float scale) {
  const int64_t m = maxx <= maxy ? maxx : maxy;
  // The same operations as lay_out_surface: the float constants widened
  // exactly, the divisions in extended precision, the integer quotient by
  // the grid's dimension first.
  const long double wide_scale = scale;
  WideLayout layout;
  layout.shift = trunc64(m / (wide_scale * 3.0f));
  // The integer quotient loses its fraction before scaling: 639 over 100 columns at scale 0.125
  // gives 6 / 0.25 = 24, not 25.
  layout.stepx = trunc64((maxx / columns) / (wide_scale * 2.0f));
  layout.stepy = trunc64((maxy / rows) / (wide_scale * 2.0f));
  return layout;
}

bool lays_out_unwrapped(int16_t maxx, int16_t maxy, int rows, int columns, float scale,
                        float top_value) {
  if (!std::isfinite(scale) || !(scale > 0) || !std::isfinite(top_value) || rows < 1 ||
      columns < 1)
    return false;
  const WideLayout l = lay_out_wide(maxx, maxy, rows, columns, scale);
  constexpr long double kMost = 32767;
  // Summed in floating point so huge steps cannot overflow; maxima 639 and 479, 100 rows and
  // columns, scale 1: 79 + 198 + 297 = 574.
  const long double across = static_cast<long double>(l.shift / 2) +
                             static_cast<long double>(rows - 1) * l.stepy +
                             static_cast<long double>(columns - 1) * l.stepx;
  const long double down = static_cast<long double>(l.shift) +
                           static_cast<long double>(rows - 1) * l.stepy;
  const long double height = std::fabs(static_cast<long double>(top_value) * l.shift);
  // A zero shift is refused, since it can also mean a quotient too large for trunc64.
  return l.shift > 0 && across <= kMost && down <= kMost && height <= kMost &&
         down - height >= -32768;
}

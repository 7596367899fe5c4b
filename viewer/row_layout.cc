#include "row_layout.h"

#include <cmath>
#include <cstring>

namespace {
constexpr long double kTwoTo63 = 9223372036854775808.0L;
}

int16_t trunc16(long double v) {
  if (!(std::fabs(v) < kTwoTo63))
    return 0;
  return wrap16(static_cast<int64_t>(v));
}

SurfaceLayout lay_out_surface(int16_t maxx, int16_t maxy, int16_t dim1, int16_t dim2,
                              float scale) {
  int16_t m = maxx <= maxy ? maxx : maxy;
  // scale and the constants 3.0 and 2.0 are floats widened exactly; the
  // divisions are extended precision. The integer quotient by the grid's
  // dimension is taken first, in 16 bits.
  long double wide_scale = scale;
  SurfaceLayout layout;
  layout.shift = trunc16(m / (wide_scale * 3.0f));
  layout.stepx = trunc16(wrap16(maxx / dim2) / (wide_scale * 2.0f));
  layout.stepy = trunc16(wrap16(maxy / dim1) / (wide_scale * 2.0f));
  return layout;
}

bool layout_is_defined(float scale, int16_t largest) {
  if (!std::isfinite(scale) || scale == 0)
    return false;
  // The largest quotient is the extent itself over scale x 2 (one column,
  // one row); the height unit's divisor 3 and the heights, at most 1.05
  // height units, stay below it.
  long double wide_scale = scale;
  return std::fabs(largest / (wide_scale * 2.0f)) < kTwoTo63;
}

namespace {

// Whether every value's magnitude is below 2^16 (not a number is not):
// then a value times a 16-bit height unit stays below 2^31, and truncating
// it through 32 bits gives the low 16 bits that truncating through 64 gives.
// Compared as bit patterns, so that the test runs on many values at once.
bool all_below_two_to_16(const float* values, int16_t n) {
  uint32_t out = 0;
  for (int16_t k = 0; k < n; ++k) {
    uint32_t bits;
    std::memcpy(&bits, values + k, sizeof bits);
    out |= (bits & 0x7fffffffu) >= 0x47800000u;  // 65536.0f
  }
  return out == 0;
}

}  // namespace

void lay_out_row(const SurfaceLayout& layout, int16_t y1, const float* row_values,
                 int16_t dim2, int16_t* points) {
  const int16_t shift = layout.shift;
  const int16_t left = wrap16(shift / 2);
  const int16_t y2 = wrap16(y1 * layout.stepy);
  const int16_t base = wrap16(shift + y2);
  int16_t x2 = 0;
  if (all_below_two_to_16(row_values, dim2)) {
    // The rescaled values always are: the same points, many at a time.
    // Sums wrap modulo 2^16 in unsigned arithmetic, as wrap16 takes them.
    const uint32_t across = static_cast<uint32_t>(left + y2);
    const uint32_t down = static_cast<uint32_t>(shift + y2);
    const uint32_t step = static_cast<uint32_t>(layout.stepx);
    for (int16_t x1 = 0; x1 < dim2; ++x1) {
      const int32_t tr = static_cast<int32_t>(static_cast<double>(row_values[x1]) * shift);
      const size_t x22 = 2 * static_cast<size_t>(x1) + 2;
      points[x22] = static_cast<int16_t>(across + static_cast<uint32_t>(x1) * step);
      points[x22 + 1] = static_cast<int16_t>(down - static_cast<uint32_t>(tr));
    }
    if (dim2 > 0)
      x2 = wrap16(static_cast<int64_t>(dim2 - 1) * layout.stepx);
  } else {
    for (int16_t x1 = 0; x1 < dim2; ++x1) {
      x2 = wrap16(x1 * layout.stepx);
      // One real multiplication per value. A float's 24-bit significand times a
      // 16-bit integer needs at most 40 bits, so the product is exact in double
      // precision as it is in extended precision, and truncating it gives the
      // same integer; only products beyond 2^63 (or not numbers) need trunc16.
      const double product = static_cast<double>(row_values[x1]) * shift;
      const int16_t tr = std::fabs(product) < 9.2e18 ? wrap16(static_cast<int64_t>(product))
                                                     : trunc16(product);
      size_t x22 = 2 * static_cast<size_t>(x1) + 2;
      points[x22] = wrap16(left + y2 + x2);
      points[x22 + 1] = wrap16(shift + y2 - tr);
    }
  }
  points[0] = wrap16(left + y2);
  points[1] = base;
  // The right end of the baseline sits under the last column.
  size_t last = 2 * static_cast<size_t>(dim2) + 2;
  points[last] = wrap16(left + x2 + y2);
  points[last + 1] = base;
}

void lay_out_row_exact(const SurfaceLayout& layout, const float* row_values, int16_t dim2,
                       const int16_t* points, double* exact) {
  const size_t n = static_cast<size_t>(dim2) + 2;
  for (size_t i = 0; i < 2 * n; ++i) exact[i] = points[i];
  for (int16_t x1 = 0; x1 < dim2; ++x1) {
    // Exact in double, as in lay_out_row.
    const double product = static_cast<double>(row_values[x1]) * layout.shift;
    if (std::isfinite(product))
      exact[2 * static_cast<size_t>(x1) + 3] -= product - std::trunc(product);
  }
}

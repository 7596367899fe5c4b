#include "row_cover.h"

#include <algorithm>

RowCover::RowCover(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      top_(static_cast<size_t>(width_), height_) {}

bool RowCover::sees(size_t n, const int16_t* points) {
  if (width_ == 0 || height_ == 0)
    return false;
  if (n < 3)
    return true;
  const int32_t base = points[1];
  // Between two neighbouring points, the outline's pixels lie within the
  // two points' box, and below it the interior reaches the baseline: a
  // column there paints within [the higher point, the baseline] and for
  // certain over [the lower point, the baseline]. The closing verticals
  // are two such neighbours, and the baseline lies within every span.
  const auto each_span = [&](auto&& at) {
    for (size_t k = 0; k + 1 < n; ++k) {
      const int32_t xa = points[2 * k], ya = points[2 * k + 1];
      const int32_t xb = points[2 * k + 2], yb = points[2 * k + 3];
      const int32_t from = std::max(std::min(xa, xb), 0);
      const int32_t to = std::min(std::max(xa, xb), width_ - 1);
      const int32_t high = std::min(ya, yb), low = std::max(ya, yb);
      for (int32_t x = from; x <= to; ++x)
        if (at(x, high, low))
          return true;
    }
    return false;
  };
  // Looked at against the nearer rows alone, before this row covers any.
  const bool seen = each_span([&](int32_t x, int32_t high, int32_t low) {
    const int32_t y0 = std::max(std::min(high, base), 0);
    const int32_t y1 = std::min({std::max(low, base), top_[x] - 1, height_ - 1});
    return y0 <= y1;
  });
  if (!seen)
    return false;
  each_span([&](int32_t x, int32_t, int32_t low) {
    // Covered down to the bottom where it meets what is covered already.
    if (low <= base && base >= top_[x] - 1)
      top_[x] = std::min(top_[x], std::max(low, 0));
    return false;
  });
  return true;
}

#include "drawing_record.h"

#include <cmath>

void DrawingRecord::clear(const Viewport& viewport, uint8_t back_colour) {
  steps_.push_back({DrawnStep::Kind::kClear, viewport, {}, back_colour, 0, 0});
}

void DrawingRecord::fill(const Viewport& viewport, size_t n, const int16_t* points,
                         const FillStyle& style, uint8_t outline_colour, const double* exact) {
  steps_.reserve(steps_.size() + 1);  // so that a failure below leaves no step without points
  const size_t first = points_.size() / 2;
  if (exact || !offsets_.empty()) {
    offsets_.reserve(points_.size() + 2 * n);
    offsets_.resize(points_.size(), 0.0f);
    for (size_t i = 0; i < 2 * n; ++i) {
      const double offset = exact ? exact[i] - points[i] : 0.0;
      offsets_.push_back(std::fabs(offset) < 1.0 ? static_cast<float>(offset) : 0.0f);
    }
  }
  points_.insert(points_.end(), points, points + 2 * n);
  steps_.push_back({DrawnStep::Kind::kFill, viewport, style, outline_colour, first, n});
}

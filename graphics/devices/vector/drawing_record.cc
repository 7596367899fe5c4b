#include "drawing_record.h"

void DrawingRecord::clear(const Viewport& viewport, uint8_t back_colour) {
  steps_.push_back({DrawnStep::Kind::kClear, viewport, {}, back_colour, 0, 0});
}

void DrawingRecord::fill(const Viewport& viewport, size_t n, const int16_t* points,
                         const FillStyle& style, uint8_t outline_colour) {
  steps_.reserve(steps_.size() + 1);  // so that a failure below leaves no step without points
  const size_t first = points_.size() / 2;
  points_.insert(points_.end(), points, points + 2 * n);
  steps_.push_back({DrawnStep::Kind::kFill, viewport, style, outline_colour, first, n});
}

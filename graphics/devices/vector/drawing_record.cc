#include "drawing_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Room for `more` items beyond those `v` holds, taken before anything is
// added so that a failure leaves the record as it was; twice the room
// there is where that is more, so that a record of many steps is not
// copied anew on each.
template <typename T>
void make_room(std::vector<T>& v, size_t more) {
  const size_t needed = v.size() + more;
  if (needed > v.capacity())
    v.reserve(std::max(needed, 2 * v.capacity()));
}

}  // namespace

void DrawingRecord::clear(const Viewport& viewport, uint8_t back_colour) {
  steps_.push_back({DrawnStep::Kind::kClear, viewport, {}, back_colour, 0, 0});
}

void DrawingRecord::fill(const Viewport& viewport, size_t n, const int16_t* points,
                         const FillStyle& style, uint8_t outline_colour, const double* exact) {
  // So that a failure below leaves no step without points.
  make_room(steps_, 1);
  make_room(points_, 2 * n);
  const size_t first = points_.size() / 2;
  if (exact || !offsets_.empty()) {
    make_room(offsets_, points_.size() - offsets_.size() + 2 * n);
    offsets_.resize(points_.size(), 0.0f);
    for (size_t i = 0; i < 2 * n; ++i) {
      const double offset = exact ? exact[i] - points[i] : 0.0;
      offsets_.push_back(std::fabs(offset) < 1.0 ? static_cast<float>(offset) : 0.0f);
    }
  }
  points_.insert(points_.end(), points, points + 2 * n);
  steps_.push_back({DrawnStep::Kind::kFill, viewport, style, outline_colour, first, n});
}

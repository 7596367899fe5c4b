// The drawing operations of a run as a device saw them, in their order: what
// a device that draws the picture anew (a vector file) keeps until the
// graphics close. Plain data; nothing is drawn here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/screen.h"

struct DrawnStep {
  enum class Kind : uint8_t { kClear, kFill };
  Kind kind;
  Viewport viewport;  // what the step is clipped to
  FillStyle style;    // kFill: the interior's; unused for kClear
  uint8_t colour;     // kClear: the back colour; kFill: the outline's
  size_t first;       // kFill: where its points start in the record's points
  size_t n;           // kFill: its number of (x, y) pairs, relative to the viewport
};

class DrawingRecord {
 public:
  // Both may throw std::bad_alloc, leaving the record as it was.
  void clear(const Viewport& viewport, uint8_t back_colour);
  // `exact`, where given, holds the n points where they lay before
  // rounding; each is kept as its offset from its point, 0 where it is a
  // pixel or more away.
  void fill(const Viewport& viewport, size_t n, const int16_t* points, const FillStyle& style,
            uint8_t outline_colour, const double* exact = nullptr);

  std::span<const DrawnStep> steps() const { return steps_; }
  // The 2 * n coordinates of a kFill step.
  std::span<const int16_t> points(const DrawnStep& step) const {
    return std::span(points_).subspan(2 * step.first, 2 * step.n);
  }
  // The offsets of its exact points from them, (dx, dy) pairs; empty where
  // no step of the record had exact points.
  std::span<const float> offsets(const DrawnStep& step) const {
    if (offsets_.empty())
      return {};
    return std::span(offsets_).subspan(2 * step.first, 2 * step.n);
  }

 private:
  std::vector<DrawnStep> steps_;
  std::vector<int16_t> points_;  // every polygon's, one after another
  std::vector<float> offsets_;   // beside points_ from the first step with exact points
};

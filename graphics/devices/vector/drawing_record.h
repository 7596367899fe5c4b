// The drawing operations of a run as a device saw them, in their order: what
// a device that draws the picture anew (a vector file) keeps until the
// graphics close. Plain data; nothing is drawn here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "graphics/screen.h"

struct DrawnStep {
  enum class Kind : uint8_t { kClear, kFill };
  Kind kind;
  Viewport viewport;  // what the step is clipped to
  FillStyle style;    // kFill: the interior's; unused for kClear
  uint8_t colour;     // kClear: the back colour; kFill: the outline's
  size_t block;       // kFill: the block of the record's store that holds its points
  size_t first;       // kFill: where its points start in that block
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

  // `count` fills of n points each, fill i laid out by lay_out(i, points)
  // on several threads at once, as many fills one after another. Gives
  // their points, count * 2n coordinates one fill after another, kept as
  // long as the record. May throw std::bad_alloc, leaving the record as it
  // was.
  using LayOut = std::function<void(size_t i, int16_t* points)>;
  const int16_t* fill_many(const Viewport& viewport, size_t count, size_t n, const LayOut& lay_out,
                           const FillStyle& style, uint8_t outline_colour);

  std::span<const DrawnStep> steps() const { return steps_; }
  // The 2 * n coordinates of a kFill step.
  std::span<const int16_t> points(const DrawnStep& step) const {
    return {blocks_[step.block].points.get() + 2 * step.first, 2 * step.n};
  }
  // The offsets of its exact points from them, (dx, dy) pairs; empty where
  // no step of the record had exact points.
  std::span<const float> offsets(const DrawnStep& step) const {
    if (!exact_)
      return {};
    return {blocks_[step.block].offsets.get() + 2 * step.first, 2 * step.n};
  }

 private:
  // The polygons' points, one after another, in blocks that are never
  // moved: a record of many rows is kept without copying the rows before,
  // each page of it taken once.
  struct Block {
    std::unique_ptr<int16_t[]> points;
    std::unique_ptr<float[]> offsets;  // beside them once any step has exact points
    size_t room = 0, used = 0;         // in points
  };

  std::vector<DrawnStep> steps_;
  std::vector<Block> blocks_;
  bool exact_ = false;  // whether any step has had exact points
};

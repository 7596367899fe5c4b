// Where outlines lie a pixel apart or closer, their pixels fill the area
// between them: such an area is drawn as one filled shape of the outline's
// colour, the pixels it is, rather than as a staircase of many short
// strokes a pixel apart, which is most of a file of a dense grid and most
// of a renderer's time over it.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/screen.h"
#include "polylines.h"

// The pixels of `mask` that are 1 (an outline shows there) and lie in some
// 3 x 3 block of such pixels, and then those of them beside such pixels,
// across or down, twice over: the dense area. Its boundary, along the
// pixels' edges (pixel (X, Y) the unit square from (X, Y) to (X + 1,
// Y + 1)) but through the middles of the edges beside each corner, as
// closed loops, each ending at its first point, every edge of the boundary
// in one loop, so that filled by the even-odd rule they hold the centres of
// the area's pixels and no others; each loop simplified within `tolerance`
// (polyline_simplify.h).
// The area's pixels are set to 0 in the mask, for the strokes to leave.
// May throw std::bad_alloc.
Polylines take_dense_area(Screen& mask, double tolerance);

// The same in two steps, so that the tracing may run beside other work on
// the mask: the area found and taken from the mask, then its loops.
class DenseArea {
 public:
  // The area's pixels set to 0 in `mask`. May throw std::bad_alloc.
  explicit DenseArea(Screen& mask);
  // Its boundary, take_dense_area's loops; once, the area let go of. It
  // does not touch the mask. May throw std::bad_alloc.
  Polylines trace(double tolerance);

 private:
  int height_;
  size_t words_;  // a row's, 64 pixels or corners a word
  // The area's pixels, row by row; the sides of its pixels it does not
  // share, across (height + 1 rows of corners) and down (height rows):
  // none where the area is empty.
  std::unique_ptr<uint64_t[]> area_, across_, down_;
};

// Where outlines lie a pixel apart or closer, their pixels fill the area
// between them: such an area is drawn as one filled shape of the outline's
// colour, the pixels it is, rather than as a staircase of many short
// strokes a pixel apart, which is most of a file of a dense grid and most
// of a renderer's time over it.
#pragma once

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

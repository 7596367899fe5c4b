// Fewer points for the same line: what keeps a vector file small where an
// outline is many short steps.
#pragma once

#include "polylines.h"

// Each polyline with only the points needed to keep every point of it
// within `tolerance` of the simplified one, and every point of the
// simplified one within `tolerance` of it (Douglas and Peucker's rule, the
// distance to a segment rather than to its line, so that a line that turns
// back is kept). A polyline keeps its first and last points. At tolerance 0
// it drops exactly the points that lie on the segment between their
// neighbours kept: the drawing is the same. May throw std::bad_alloc.
Polylines simplified(const Polylines& lines, double tolerance);

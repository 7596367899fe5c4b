// Polylines joined end to end where one ends within reach of another's
// end: the visible pieces of neighbouring rows, each a few pixels, that
// carry one another on as one line, so that a file holds one long line
// (which simplifies to few points) rather than many short ones.
#pragma once

#include "polylines.h"

// The polylines of `lines` put together into chains: starting from the
// first not yet taken, each chain is carried on at its end, and then back
// from its start, by the polyline with the nearest end within `reach`
// (the larger of the distances across and down; the first drawn of equal
// ones), reversed where that is its last point, a segment between the two
// ends unless they are the same point. Every point stays, in its order
// within its polyline; a polyline of no points is dropped. A reach below 0
// joins nothing.
// May throw std::bad_alloc.
Polylines joined(const Polylines& lines, float reach);

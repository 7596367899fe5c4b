// The parts of each polygon's outline that the finished picture shows, as
// polylines along its edges: what a vector file draws so that it holds only
// what is seen, every visible pixel of an outline stroked once.
//
// An edge is the raster's line between two points (line_columns.h). Where
// nearer operations hide some of its pixels, it is cut at pixel resolution:
// a visible stretch of pixels t = k to m of an edge (t counted along its
// major axis from its first point, d its last) is the piece of the edge
// from t = k - 1/2 to m + 1/2, kept within 0 to d, so that the pieces of a
// partly hidden outline add up to its visible pixels' share of its length.
// Consecutive visible pieces of one polygon, meeting at a vertex, are one
// polyline. Where the record has the points' exact positions, the pieces
// lie on the edges between those, each over the same share of its edge:
// what is seen is worked out on the whole pixels, and drawn smooth.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing_record.h"
#include "graphics/screen.h"
#include "polylines.h"

// For each step of the record, in its order: the visible outline of a fill,
// nothing for a clear. `mask` is outline_mask's for the record, and is used
// up: its outline pixels are handed out to the polygons nearest first.
// May throw std::bad_alloc.
std::vector<Polylines> visible_outlines(const DrawingRecord& record, Screen& mask);

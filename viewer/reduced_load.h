// Loading a raster straight into the grid as drawn.
//
// A grid that is drawn reduced, and whose values as read are never looked
// at again (a picture written to a file), need not be kept whole: each band
// of rows is read into a thread's own working rows, taken into the range,
// and folded into its drawn rows' block maxima at once, so that a store of
// four bytes a value is never written, read back and rescaled. Rescaling is
// monotone, so the highest of the rescaled values is the rescaled highest
// value: the drawn grid is rescaled alone, and every drawn value is the one
// that reading the whole grid, rescaling it and reducing it gives. The
// report is the one load_raster gives, word for word.
#pragma once

#include <string>

#include "grid_reduce.h"
#include "viewer/read/raster_load.h"

// Reads `source` as load_raster does, saying what it says, but into
// grid->values as the grid of shape `drawn` (at most the source's rows and
// columns, at least 1 each), each place the highest value of its block as
// reduce_grid takes it, rescaled. grid->rows and grid->columns are the
// source's, as read; grid->min and max its range. Returns false as
// load_raster does; grid->values is then either null or the caller's to free.
bool load_raster_reduced(RasterSource& source, const std::string& name, const Say& say,
                         unsigned threads, DrawnShape drawn, LoadedGrid* grid, RasterLoad* load);

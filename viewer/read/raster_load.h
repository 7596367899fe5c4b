// Loading a grid of another format than the text grid: the same report as
// a text grid's (the size, a dot as each row is read, the range), and the
// same rescaling, with the places that hold no value left out.
#pragma once

#include <string>
#include <vector>

#include "viewer/formats/raster_source.h"
#include "viewer/read/grid_load.h"

struct RasterLoad {
  // Whether some place holds no value: the store holds NaN there, and each
  // row's profile is broken at it.
  bool gaps = false;
};

// Reads every row of `source` into a new store, reporting as load_grid
// reports, and rescales the values onto 0.05 to 1.05; the places without a
// value stay NaN and take no part in the range. Rows are read on up to
// `threads` threads where the source allows. Returns false after reporting
// why the grid can not be shown (a row that can not be read, no value at
// all); grid->values is then either null or the caller's to free. `name` is
// the file's, for the report of a failed read.
bool load_raster(RasterSource& source, const std::string& name, const Say& say, unsigned threads,
                 LoadedGrid* grid, RasterLoad* load);

// What a band of rows read gives a load: the range of its values, whether
// it holds gaps, or why it could not be read.
struct LoadBand {
  long double min = 0, max = 0;
  bool any = false;
  bool gaps = false;
  bool failed = false;
  std::string reason;
};

// The size line, with the source's notice under it, that begins the report
// of every load of a raster; sets the grid's rows and columns.
void say_raster_size(const RasterSource& source, const Say& say, LoadedGrid* grid);

// The end of every load of a raster, once its dots are said: the range of
// all `bands` reported and grid->values[0, count) rescaled on it, as
// load_raster does; false after reporting that the file holds no value
// where no band holds one.
bool finish_raster_load(const std::vector<LoadBand>& bands, size_t count, const Say& say,
                        unsigned threads, LoadedGrid* grid, RasterLoad* load);

// The range of the values of `values[0, count)` that are not NaN, in
// extended precision as the text grid's range is kept; false where every
// value is NaN (or there is none). Sets *gaps where some value is NaN.
bool value_range(const float* values, size_t count, long double* min, long double* max,
                 bool* gaps);

// Rescales as normalise does, leaving NaN where it stands: also for a grid
// whose values are all equal, which rescaling fills with 0.05.
void normalise_with_gaps(float* values, size_t count, long double min, long double max,
                         unsigned threads);

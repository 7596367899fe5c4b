// Reading a whole raster into the store, split over threads where the
// source allows it.
#pragma once

#include <string>

#include "raster_source.h"

// Reads every row of `source` into `out` (rows x columns floats), on up to
// `threads` threads when source.concurrent(), else on this one, in bands of
// rows. On failure false, with the reason of the first failing row in
// reading order in *err, whichever thread met it; the other rows of `out`
// are then left as they happen to be.
bool read_whole_raster(RasterSource& source, float* out, unsigned threads, std::string* err);

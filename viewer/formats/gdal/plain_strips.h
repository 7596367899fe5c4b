// Whether a band of a GeoTIFF can be read by pread alone: GDAL says where
// each strip is, and reading them straight into the value store skips its
// block cache, a copy of each strip and a lock taken for each block.
#pragma once

#include <gdal.h>

#include <cstdint>
#include <optional>

#include "strip_read.h"
#include "strip_runs.h"

// The shape of band `band` of `dataset`, open on the file that `fd` reads,
// where GDAL tells it as plain strips of floats: the GeoTIFF driver's file,
// uncompressed, its values in the host's order, in strips of whole rows;
// and its first row and its last, read by pread, hold what GDAL reads
// there. The offsets are left to strips_for_rows. nullopt for anything
// else, which GDAL reads.
std::optional<StripLayout> plain_strips(GDALDatasetH dataset, int band, int fd);

// The layout `shape` with the offsets of the strips that rows [first,
// first + count) cross, as GDAL gives them for `band`, a handle to the
// band that `shape` is of; nullopt where one of those strips is not there,
// not of the size that rows of this band alone take, or not within the
// file. Asking GDAL costs a few microseconds a strip, so each read asks for
// its own.
std::optional<StripLayout> strips_for_rows(GDALRasterBandH band, const StripLayout& shape,
                                           int first, int count);

// Whether a band of a GeoTIFF can be read by pread alone: GDAL says where
// each strip is, and reading them straight into the value store skips its
// block cache, a copy of each strip and a lock taken for each block.
#pragma once

#include <gdal.h>

#include <cstdint>
#include <optional>

#include "strip_runs.h"

// The layout of band `band` of `dataset`, open on the file that `fd` reads,
// where GDAL tells it as plain strips of floats: the GeoTIFF driver's file,
// uncompressed, its values in the host's order, each strip whole rows of
// this band alone and within the file; and its first row and its last,
// read so, hold what GDAL reads there. nullopt for anything else, which GDAL reads.
std::optional<StripLayout> plain_strips(GDALDatasetH dataset, int band, int fd);

// Reads `bytes` bytes at `offset` of the file into `out`, through short
// reads; false where the file ends first or a read fails.
bool read_bytes(int fd, uint64_t offset, uint64_t bytes, char* out);

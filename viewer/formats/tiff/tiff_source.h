// A GeoTIFF whose band is floats kept as plain strips, read without GDAL:
// libtiff reads its directory, and its strips are read by pread straight
// into the value store, every value and the nodata value as GDAL's read
// gives them. Loading libgdal and its hundred libraries costs tens of
// milliseconds; libtiff and its few, a couple.
#pragma once

#include <memory>
#include <string>

#include "viewer/formats/raster_source.h"

// The raster at `path`, band `band` (0 or 1, the first; any other is
// GDAL's to tell), where it is one that this reader reads exactly as GDAL
// would: a TIFF of one band of floats in plain strips (tiff_layout.h),
// whose nodata value, if any, is plainly written (nodata_tag.h), and with
// no side file GDAL would read with it (gdal_side_files.h). nullptr for
// anything else, which GDAL is to read; this reader tells no failure of
// its own at the open.
std::unique_ptr<RasterSource> open_plain_tiff_source(const std::string& path, int band);

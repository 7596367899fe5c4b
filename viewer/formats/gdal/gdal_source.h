// A raster that GDAL reads, as a RasterSource: one band of one grid of the
// file, read row by row into floats.
#pragma once

#include <memory>
#include <string>

#include "viewer/formats/raster_source.h"

// Opens band `band` (from 1; 0 asks for the first) of the raster at `path`.
// GDAL opens the file by its name, since its drivers read the name and the
// files beside it (SRTM tiles are named for their place, a raw raster's
// header is a file of its own). A file without bands of its own but with
// subdatasets (a netCDF or HDF5 file of several variables) is shown by its
// first two-dimensional one, which the source's notice names. nullptr with
// the reason in *err, which begins with the format's GDAL name ("GTiff: ")
// or, where no GDAL driver takes the file, with "GDAL: ".
std::unique_ptr<RasterSource> open_gdal_source(const std::string& path, int band, std::string* err);

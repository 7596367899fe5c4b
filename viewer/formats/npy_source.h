// A NumPy .npy file as a raster: format versions 1.0 to 3.0, any integer,
// unsigned, boolean or float dtype in either byte order, C or Fortran order,
// read straight from the mapped file on as many threads as ask at once.
#pragma once

#include <memory>
#include <string>

#include "file_bytes.h"
#include "raster_source.h"

// A RasterOpen: the array in fd (see raster_source.h). `band` 0 or 1, the
// array's one band; any other is refused. The reasons begin "NumPy array: ".
std::unique_ptr<RasterSource> open_npy(const std::string& path, int fd, const std::string& head,
                                       int band, std::string* err);

// The same over the file's bytes, already taken.
std::unique_ptr<RasterSource> npy_from_bytes(FileBytes bytes, std::string* err);

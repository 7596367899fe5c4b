// The program's way to the GeoTIFFs read without GDAL: their reader is the
// module zelto-tiff.so, loaded on the first file that begins as a TIFF and
// found where the device modules are, so that a run of any other file
// never loads libtiff. Whatever it does not read goes to GDAL's module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/formats/raster_source.h"

// The raster as the TIFF module reads it, given as a RasterOpen is: where
// the file begins as a TIFF, `head` is empty (a file, not a stream) and
// `band` is 0 or 1, the module loads and reads the file. nullptr where any
// of that is not so, the module missing or its libtiff, for GDAL to read.
std::unique_ptr<RasterSource> open_plain_tiff(const std::string& path, int fd,
                                              const std::string& head, int band);

// The same through the module at the first of `paths` that loads.
std::unique_ptr<RasterSource> open_plain_tiff_from(const std::vector<std::string>& paths,
                                                   const std::string& path, int fd,
                                                   const std::string& head, int band);

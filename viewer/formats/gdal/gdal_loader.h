// The program's way to the rasters that GDAL reads: their reader is the
// module zelto-gdal.so, loaded on the first such file and found where the
// device modules are, so that a run of any other file never loads libgdal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/formats/raster_source.h"

// Of the RasterOpen type: opens the raster through the module's
// zelto_gdal_open, loading the module first; a GeoTIFF that the TIFF
// module reads as GDAL would (tiff_loader.h) is read by that one instead.
// Where the GDAL module is not there or does not load (its GDAL library
// missing), nullptr, with one line in *err saying what to install.
std::unique_ptr<RasterSource> open_gdal_raster(const std::string& path, int fd,
                                               const std::string& head, int band,
                                               std::string* err);

// The same through the module at the first of `paths` that loads.
std::unique_ptr<RasterSource> open_gdal_raster_from(const std::vector<std::string>& paths,
                                                    const std::string& path, int fd,
                                                    const std::string& head, int band,
                                                    std::string* err);

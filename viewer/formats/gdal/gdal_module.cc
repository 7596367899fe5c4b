// zelto's reader of the rasters that GDAL reads, as a module of its own,
// zelto-gdal.so: libgdal and the libraries of its drivers take tens of
// milliseconds to load, which a run of a text grid never pays.
#include "viewer/formats/raster_source.h"
#include "gdal_source.h"

// Of the RasterOpen type. GDAL reads the file by its name; a stream that
// has no name to open again (a pipe, whose first bytes are in `head`) can
// not be read.
extern "C" __attribute__((visibility("default"))) std::unique_ptr<RasterSource> zelto_gdal_open(
    const std::string& path, int /*fd*/, const std::string& head, int band, std::string* err) {
  if (!head.empty()) {
    *err = "GDAL: a raster is read from a file, not from a pipe or other stream";
    return nullptr;
  }
  return open_gdal_source(path, band, err);
}

// The entry has the type that the program calls it by.
[[maybe_unused]] constexpr RasterOpen kEntry = zelto_gdal_open;

// zelto's reader of the GeoTIFFs it reads without GDAL, as a module of its
// own, zelto-tiff.so, so that a run of any other file never loads libtiff.
#include <new>

#include "viewer/formats/raster_source.h"
#include "tiff_source.h"

// Of the RasterOpen type; nullptr, with *err left alone, where the file is
// GDAL's to read. A stream that has no name to open again (a pipe, whose
// first bytes are in `head`) is left to GDAL's words for it.
extern "C" __attribute__((visibility("default"))) std::unique_ptr<RasterSource> zelto_tiff_open(
    const std::string& path, int /*fd*/, const std::string& head, int band, std::string* /*err*/) {
  if (!head.empty())
    return nullptr;
  try {
    return open_plain_tiff_source(path, band);
  } catch (const std::bad_alloc&) {
    // GDAL, given the file, tells the lack as it meets it.
    return nullptr;
  }
}

// The entry has the type that the program calls it by.
[[maybe_unused]] constexpr RasterOpen kEntry = zelto_tiff_open;

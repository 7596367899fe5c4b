#include "gdal_loader.h"

#include <dlfcn.h>

#include "base/module_load.h"
#include "viewer/formats/tiff/tiff_loader.h"

namespace {

// What to install, for a module that is not there or whose GDAL library is
// not: the package of the library, and the one it is built with.
std::string not_loaded(const std::string& reason) {
  return "GDAL: zelto's GDAL module can not be loaded (" + reason +
         "); it needs the package libgdal32, and is built where libgdal-dev is installed";
}

}  // namespace

std::unique_ptr<RasterSource> open_gdal_raster_from(const std::vector<std::string>& paths,
                                                    const std::string& path, int fd,
                                                    const std::string& head, int band,
                                                    std::string* err) {
  if (paths.empty()) {
    *err = not_loaded("the program's own location is unknown");
    return nullptr;
  }
  // The module stays loaded to the end: the sources it makes are its code.
  std::string reason;
  void* module = load_module(paths, &reason);
  void* entry = module ? dlsym(module, "zelto_gdal_open") : nullptr;
  if (!entry) {
    *err = not_loaded(module ? dlerror() : reason);
    return nullptr;
  }
  return reinterpret_cast<RasterOpen>(entry)(path, fd, head, band, err);
}

std::unique_ptr<RasterSource> open_gdal_raster(const std::string& path, int fd,
                                               const std::string& head, int band,
                                               std::string* err) {
  // A GeoTIFF that libtiff alone reads as GDAL would is read without
  // loading libgdal.
  if (std::unique_ptr<RasterSource> source = open_plain_tiff(path, fd, head, band))
    return source;
  return open_gdal_raster_from(module_paths("gdal", program_dir("/proc/self/exe"), ZELTO_MODULE_DIR),
                               path, fd, head, band, err);
}

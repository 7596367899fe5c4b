#include "gdal_errors.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace {

// GDAL reports on the thread where the failure happened, so each thread
// keeps its own.
thread_local std::string last_failure;

void keep_failure(CPLErr kind, CPLErrorNum, const char* message) {
  // Warnings and debugging notes are not reasons.
  if (kind >= CE_Failure && message)
    last_failure = message;
}

}  // namespace

void start_gdal() {
  static std::once_flag started;
  std::call_once(started, [] {
    CPLSetErrorHandler(keep_failure);
    // An uncompressed GeoTIFF is read straight into the rows rather than
    // through GDAL's block cache, which a grid read once only slows: a
    // 10000 x 10000 grid of floats read in half the time or less. Where the
    // user has chosen otherwise, that stands.
    if (!CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr))
      CPLSetConfigOption("GTIFF_DIRECT_IO", "YES");
    GDALAllRegister();
  });
}

void clear_gdal_failure() { last_failure.clear(); }

std::string gdal_failure(const char* otherwise) {
  return last_failure.empty() ? std::string(otherwise) : last_failure;
}

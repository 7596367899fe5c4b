#include "gdal_errors.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <mutex>
#include <new>

namespace {

void quiet(CPLErr, CPLErrorNum, const char*) {}

void keep_failure(CPLErr kind, CPLErrorNum, const char* message) {
  // Warnings and debugging notes are not reasons.
  if (kind < CE_Failure || !message)
    return;
  try {
    *static_cast<std::string*>(CPLGetErrorHandlerUserData()) = message;
  } catch (const std::bad_alloc&) {
    // The reason is lost, not the failure, which the call returns.
  }
}

}  // namespace

void start_gdal() {
  static std::once_flag started;
  std::call_once(started, [] {
    CPLSetErrorHandler(quiet);
    // An uncompressed GeoTIFF is read straight into the rows rather than
    // through GDAL's block cache, which a grid read once only slows: a
    // 10000 x 10000 grid of floats read in half the time or less. Where the
    // user has chosen otherwise, that stands.
    if (!CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr))
      CPLSetConfigOption("GTIFF_DIRECT_IO", "YES");
  });
}

GdalFailure::GdalFailure() { CPLPushErrorHandlerEx(keep_failure, &last_); }

GdalFailure::~GdalFailure() { CPLPopErrorHandler(); }

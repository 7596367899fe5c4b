/*
 * Registers GDAL's drivers as late and as few as a file allows, by looking at its first four
 * bytes. Once register_all_drivers has run, all_registered makes register_drivers_for return
 * without opening the file.
 */
#include "gdal_drivers.h"

#include <fcntl.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> all_registered{false};

}  // namespace

bool register_drivers_for(const std::string& path) {
  if (all_registered) return false;
  char head[4];
  ssize_t got = -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
  }
  // A file that can not be opened, or is shorter than four bytes, goes on to the full
  // registration; head is looked at only when it was filled.
  if (got == static_cast<ssize_t>(sizeof head) && begins_as_tiff({head, sizeof head})) {
    // GDAL registers a driver once, however often it is asked to.
    GDALRegister_GTiff();
    return true;
  }
  register_all_drivers();
  return false;
}

void register_all_drivers() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    GDALAllRegister();
    all_registered = true;
  });
}

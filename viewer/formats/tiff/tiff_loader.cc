#include "tiff_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/module_load.h"
#include "viewer/formats/tiff_mark.h"

namespace {

// Whether the file's first bytes are a TIFF's: read from `fd` where the
// program has it open, else from the file by its name.
bool file_begins_as_tiff(const std::string& path, int fd) {
  const int from = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0)
    return false;
  char head[4];
  const ssize_t got = ::pread(from, head, sizeof head, 0);
  if (from != fd)
    ::close(from);
  return got == static_cast<ssize_t>(sizeof head) && begins_as_tiff({head, sizeof head});
}

}  // namespace

std::unique_ptr<RasterSource> open_plain_tiff_from(const std::vector<std::string>& paths,
                                                   const std::string& path, int fd,
                                                   const std::string& head, int band) {
  if (!head.empty() || (band != 0 && band != 1) || !file_begins_as_tiff(path, fd))
    return nullptr;
  // The module stays loaded to the end: the sources it makes are its code.
  std::string reason;
  void* module = load_module(paths, &reason);
  void* entry = module ? dlsym(module, "zelto_tiff_open") : nullptr;
  if (!entry)
    return nullptr;
  std::string unused;
  return reinterpret_cast<RasterOpen>(entry)(path, fd, head, band, &unused);
}

std::unique_ptr<RasterSource> open_plain_tiff(const std::string& path, int fd,
                                              const std::string& head, int band) {
  return open_plain_tiff_from(module_paths("tiff", program_dir("/proc/self/exe"), ZELTO_MODULE_DIR),
                              path, fd, head, band);
}

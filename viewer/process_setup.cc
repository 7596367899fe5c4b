#include "process_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

void open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1)
      continue;
    // Opened in order, the lowest free number is this one.
    int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null != fd) {
      // Nothing else can be trusted with the number: better no run at all.
      if (null >= 0)
        ::close(null);
      std::_Exit(1);
    }
  }
}

// Working buffers below 32 MiB (the reader's blocks, the PNG encoder's
// state) come from the heap and stay there until the end, instead of each
// being a mapping of its own: making and dropping a mapping is a system call
// each, and these are reused. The grid itself, when larger, is still mapped
// apart. Whoever tunes malloc through GLIBC_TUNABLES keeps that.
void tune_malloc() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (!tunables || !std::strstr(tunables, "glibc.malloc.")) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  }
}

}  // namespace

void set_up_process() {
  open_standard_descriptors();
  tune_malloc();
  if (isatty(STDOUT_FILENO))
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

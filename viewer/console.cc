// The text console: the key wait and the free-memory figure.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/sysinfo.h>

#include "graphics/graphics.h"
#include "viewer.h"

int getch() {
  // A prompt must be on screen before the wait, whatever the buffering.
  std::fflush(stdout);
  return graph_getkey();
}

long farcoreleft() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:")
      return kib * 1024;
    meminfo.ignore(256, '\n');
  }
  struct sysinfo info {};
  if (sysinfo(&info) == 0)
    return static_cast<long>(info.freeram) * static_cast<long>(info.mem_unit);
  return 0;
}

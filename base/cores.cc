#include "cores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

unsigned usable_cores() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = cores == 0 ? static_cast<unsigned>(CPU_COUNT(&allowed))
                       : std::min(cores, static_cast<unsigned>(CPU_COUNT(&allowed)));
  return std::max(1u, cores);
}

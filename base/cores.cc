#include "cores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

unsigned usable_cores() {
  // The mask holds only cores that are online, so where it can be had it is
  // the answer; the machine's count (which reads a file of the system's on
  // every call, and is asked before every stage) only where it can not.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  return std::max(1u, std::thread::hardware_concurrency());
}

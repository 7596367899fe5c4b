#include "screen_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {
// Below this a screen's pages are few enough as they are.
constexpr size_t kHugeFrom = size_t{8} << 20;
}  // namespace

std::vector<uint8_t> new_screen_pixels(size_t count) {
  std::vector<uint8_t> pixels;
  if (count >= kHugeFrom) {
    // Reserved, not yet touched: a fresh mapping whose whole pages may be
    // backed by huge ones before the clearing below first writes to them. A
    // refusal only leaves the pages as they are.
    pixels.reserve(count);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<uintptr_t>(pixels.data()) + page - 1) / page * page;
    const auto to = (reinterpret_cast<uintptr_t>(pixels.data()) + count) / page * page;
    if (to > from)
      madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  pixels.resize(count);
  return pixels;
}

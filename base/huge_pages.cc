/*
 * Rounds the block inward to 2 MiB bounds before advising the kernel.
 */
#include "huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

void ask_for_huge_pages(void* block, size_t bytes) {
  constexpr uintptr_t kHuge = 2 << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) / kHuge * kHuge;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / kHuge * kHuge;
  // A block spanning 1 to 1.5 MiB gives begin 2 MiB and end 0, whose difference would wrap.
  if (end > begin)
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a wish: may fail
}

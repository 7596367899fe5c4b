// Asking the system for huge pages for a large block of memory not yet
// touched, where it gives them only to those who ask.
#pragma once

#include <cstddef>

// A fault, a TLB entry and a page to free at the end for every 2 MiB rather
// than every 4 KiB. Only the huge pages wholly inside the block are asked
// for, so no other memory changes. A wish: nothing changes if refused.
void ask_for_huge_pages(void* block, size_t bytes);

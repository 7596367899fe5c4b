// The memory of a new screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `count` pixels of colour 0. A screen of a megabyte or more is cleared
// first on several threads, each taking its share of the pages from the
// system, and a big one is asked for in huge pages where the system gives
// them, so that its first clearing takes a few page faults rather than one
// for every 4 KiB. Throws std::bad_alloc as the vector does.
std::vector<uint8_t> new_screen_pixels(size_t count);

#include "screen_memory.h"

#include "base/huge_pages.h"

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
    ask_for_huge_pages(pixels.data(), count);
  }
  pixels.resize(count);
  return pixels;
}

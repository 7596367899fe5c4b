#include "screen_memory.h"

#include <algorithm>

#include "base/cores.h"
#include "base/huge_pages.h"
#include "base/parts.h"

namespace {
// Below this a screen's pages are few enough as they are.
constexpr size_t kHugeFrom = size_t{8} << 20;
// Bytes a thread first touches at least: the kernel clears each page it
// hands out (some 3 microseconds a 4 KiB page here, a few hundred for a
// huge one), and that clearing, on one thread, took longer than drawing on
// the screen: 4 ms of a 1000 x 1000 grid's run for its 2668 x 2001 screen.
constexpr size_t kTouchedAThread = size_t{512} << 10;
// The smallest page there is: a byte in each touches every page.
constexpr size_t kPage = 4096;
}  // namespace

std::vector<uint8_t> new_screen_pixels(size_t count) {
  std::vector<uint8_t> pixels;
  const unsigned parts =
      static_cast<unsigned>(std::min<size_t>(count / kTouchedAThread, usable_cores()));
  if (parts > 1) {
    // Reserved, not yet touched: a fresh mapping or a stretch of the heap,
    // whose whole pages, for a big screen, may be backed by huge ones
    // before they are first written. A refusal only leaves the pages as
    // they are.
    pixels.reserve(count);
    if (count >= kHugeFrom)
      ask_for_huge_pages(pixels.data(), count);
    // A byte of each page written first on several threads, each taking
    // its share of the pages from the kernel, which clears them as it hands
    // them out, so that the one clearing below finds them all in place.
    uint8_t* const room = pixels.data();
    run_in_parts(parts, [&](unsigned k) {
      const size_t from = count * k / parts, to = count * (k + 1) / parts;
      for (size_t at = from; at < to; at += kPage)
        room[at] = 0;
    });
  }
  pixels.resize(count);
  return pixels;
}

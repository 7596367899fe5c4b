/*
 * Fills the window with opaque black, cuts the placed picture to the window's edges, then writes
 * only the covered pixels, by palette lookup or by averaging. Both ways work from the same two
 * spans.
 */
#include "window_canvas.h"

#include <algorithm>

#include "graphics/devices/shared/area_reduce.h"
#include "graphics/devices/shared/view_zoom.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Window pixels [from, to) of one side that the picture covers.
struct Span {
  int from;
  int to;
};
// A picture wholly outside gives from >= to: at 30, size 10, room 20 gives {30, 20}.
Span covered(int at, int size, int room) { return {std::max(at, 0), std::min(at + size, room)}; }

}  // namespace

void paint_view(const Screen& screen, const Placement& view, int window_width,
                int window_height, std::vector<uint32_t>& canvas) {
  canvas.assign(static_cast<size_t>(std::max(window_width, 0)) * std::max(window_height, 0),
                kOpaque);
  const Span across = covered(view.left, view.width, window_width);
  const Span down = covered(view.top, view.height, window_height);
  // Also keeps a view of zero width or height from reaching the divisions below.
  if (across.from >= across.to || down.from >= down.to)
    return;
  uint32_t* first = canvas.data() + static_cast<size_t>(down.from) * window_width + across.from;

  if (int factor = whole_factor(view, screen.width, screen.height)) {
    for (int y = down.from; y < down.to; ++y) {
      // The span starts no earlier than the view, so this is never negative and division rounds
      // down.
      const int sy = (y - view.top) / factor;
      uint32_t* row = canvas.data() + static_cast<size_t>(y) * window_width;
      for (int x = across.from; x < across.to; ++x)
        row[x] = kOpaque | kPalette[screen.at((x - view.left) / factor, sy) & 15];
    }
    return;
  }

  // The part of the screen under the covered pixels, in screen pixels.
  const double per_x = static_cast<double>(screen.width) / view.width;
  const double per_y = static_cast<double>(screen.height) / view.height;
  // With left -7, view width 40, screen width 50 and window width 25, it starts at 8.75 and is
  // 31.25 wide.
  const SourceRect part{(across.from - view.left) * per_x, (down.from - view.top) * per_y,
                        (across.to - across.from) * per_x, (down.to - down.from) * per_y};
  reduce_area(screen, kPalette, part, across.to - across.from, down.to - down.from, first,
              static_cast<size_t>(window_width));
  // The pixels around the picture are opaque since the fill.
  for (int y = down.from; y < down.to; ++y) {
    uint32_t* row = canvas.data() + static_cast<size_t>(y) * window_width;
    for (int x = across.from; x < across.to; ++x)
      row[x] |= kOpaque;
  }
}

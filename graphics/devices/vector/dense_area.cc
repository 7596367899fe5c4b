#include "dense_area.h"

#include <cstddef>
#include <vector>

#include "polyline_simplify.h"

namespace {

// The boundary's edges leaving each corner of the pixel grid, (W + 1) x
// (H + 1) of them, as bits: each edge runs with the area on its right
// (y downward), so that every corner has as many edges in as out.
enum : uint8_t { kRight = 1, kDown = 2, kLeft = 4, kUp = 8 };

// Rows that run together fill areas many pixels across. Two lines that
// merely cross or touch make a block of 2 x 2, and a stripe two pixels
// wide is shorter written as its strokes than as a shape.
constexpr int kBlock = 3;
constexpr int kGrowth = 2;

}  // namespace

Polylines take_dense_area(Screen& mask, double tolerance) {
  const int width = mask.width, height = mask.height;
  const size_t w = static_cast<size_t>(width);
  std::vector<uint8_t> area(mask.pixels.size(), 0);
  const auto lit = [&](int x, int y) { return mask.pixels[static_cast<size_t>(y) * w + x] == 1; };
  bool any = false;
  const int k = kBlock;
  for (int y = 0; y + k - 1 < height; ++y)
    for (int x = 0; x + k - 1 < width; ++x) {
      bool all = true;
      for (int dy = 0; dy < k && all; ++dy)
        for (int dx = 0; dx < k && all; ++dx) all = lit(x + dx, y + dy);
      if (all) {
        for (int dy = 0; dy < k; ++dy)
          for (int dx = 0; dx < k; ++dx) area[static_cast<size_t>(y + dy) * w + x + dx] = 1;
        any = true;
      }
    }
  Polylines loops;
  if (!any)
    return loops;
  // The outline pixels beside the blocks join them, twice over: the ends
  // of the rows that run into an area, and the odd pixels between its
  // blocks, are drawn with it rather than as strokes a pixel long.
  for (int step = 0; step < kGrowth; ++step) {
    std::vector<uint8_t> grown = area;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t p = static_cast<size_t>(y) * w + x;
        if (area[p] || !lit(x, y)) continue;
        if ((x > 0 && area[p - 1]) || (x + 1 < width && area[p + 1]) || (y > 0 && area[p - w]) ||
            (y + 1 < height && area[p + w]))
          grown[p] = 1;
      }
    area.swap(grown);
  }
  const size_t cw = w + 1;
  std::vector<uint8_t> out(cw * (static_cast<size_t>(height) + 1), 0);
  const auto in = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && area[static_cast<size_t>(y) * w + x];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!in(x, y)) continue;
      const size_t c = static_cast<size_t>(y) * cw + x;  // the pixel's top left corner
      if (!in(x, y - 1)) out[c] |= kRight;
      if (!in(x + 1, y)) out[c + 1] |= kDown;
      if (!in(x, y + 1)) out[c + cw + 1] |= kLeft;
      if (!in(x - 1, y)) out[c + cw] |= kUp;
    }
  for (size_t p = 0; p < area.size(); ++p)
    if (area[p]) mask.pixels[p] = 0;

  Polylines traced;
  std::vector<int64_t> corners;  // of the loop being traced, where it turns, (x, y) pairs
  for (size_t start = 0; start < out.size(); ++start) {
    if (!out[start]) continue;
    int64_t x = static_cast<int64_t>(start % cw), y = static_cast<int64_t>(start / cw);
    uint8_t heading = 0;
    corners.clear();
    for (;;) {
      uint8_t& bits = out[static_cast<size_t>(y) * cw + static_cast<size_t>(x)];
      if (!bits)
        break;
      // Where two edges leave, as where two pixels of the area meet only
      // at a corner, keep on in the turn to the right of the way in: any
      // choice closes the loops.
      uint8_t take = 0;
      if (heading) {
        const uint8_t right_turn = static_cast<uint8_t>(heading == kUp ? kRight : heading << 1);
        const uint8_t left_turn = static_cast<uint8_t>(heading == kRight ? kUp : heading >> 1);
        for (uint8_t choice : {right_turn, heading, left_turn})
          if (bits & choice) {
            take = choice;
            break;
          }
      }
      if (!take) take = static_cast<uint8_t>(bits & (0 - bits));  // the lowest bit
      bits = static_cast<uint8_t>(bits & ~take);
      if (take != heading)
        corners.insert(corners.end(), {x, y});
      heading = take;
      x += take == kRight ? 1 : take == kLeft ? -1 : 0;
      y += take == kDown ? 1 : take == kUp ? -1 : 0;
    }
    // Every corner has as many edges in as out, so the walk ends where it
    // began, having passed through it as often as it had edges to leave by.
    //
    // The loop goes through the middles of the edges next to each corner:
    // it cuts the corners by less than half a pixel, never past a pixel's
    // centre, so it holds the same centres, and a staircase of even steps
    // is then a straight line.
    const size_t n = corners.size() / 2;
    const size_t first = traced.points();
    const auto add = [&](double px, double py) {
      const float fx = static_cast<float>(px), fy = static_cast<float>(py);
      if (traced.points() > first && traced.xy[traced.xy.size() - 2] == fx &&
          traced.xy.back() == fy)
        return;
      traced.xy.insert(traced.xy.end(), {fx, fy});
    };
    for (size_t i = 0; i < n; ++i) {
      const int64_t ax = corners[2 * i], ay = corners[2 * i + 1];
      const int64_t bx = corners[2 * ((i + 1) % n)], by = corners[2 * ((i + 1) % n) + 1];
      const double dx = bx > ax ? 0.5 : bx < ax ? -0.5 : 0, dy = by > ay ? 0.5 : by < ay ? -0.5 : 0;
      add(static_cast<double>(ax) + dx, static_cast<double>(ay) + dy);
      add(static_cast<double>(bx) - dx, static_cast<double>(by) - dy);
    }
    if (traced.points() > first)
      traced.xy.insert(traced.xy.end(), {traced.xy[2 * first], traced.xy[2 * first + 1]});
    traced.ends.push_back(static_cast<uint32_t>(traced.points()));
  }
  return simplified(traced, tolerance);
}

#include "dense_area.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "base/cores.h"
#include "base/parts.h"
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

// Runs body(first, end) over bands of the rows 0 to rows - 1, on several
// threads; returns when all are done.
template <typename Body>
void in_bands(int rows, const Body& body) {
  const int bands = std::max(1, std::min(static_cast<int>(usable_cores()), rows / 64));
  run_in_parts(static_cast<unsigned>(bands), [&](unsigned band) {
    const int b = static_cast<int>(band);
    body(static_cast<int>(int64_t{rows} * b / bands), static_cast<int>(int64_t{rows} * (b + 1) / bands),
         band);
  });
}

}  // namespace

Polylines take_dense_area(Screen& mask, double tolerance) {
  const int width = mask.width, height = mask.height;
  const size_t w = static_cast<size_t>(width);
  Polylines loops;
  if (width < kBlock || height < kBlock)
    return loops;
  const uint8_t* const lit = mask.pixels.data();
  std::vector<uint8_t> one(mask.pixels.size()), other(mask.pixels.size());
  const auto row = [w](std::vector<uint8_t>& v, int y) { return v.data() + static_cast<size_t>(y) * w; };
  // Three lit across, then three such down: a block's top left corner;
  // then every pixel of the blocks. A band of rows at a time, each with
  // the two rows round it that its blocks reach.
  std::vector<char> short_of_memory(usable_cores() + 1, 0);
  in_bands(height, [&](int first, int end, unsigned band) {
    try {
      const int from = std::max(0, first - 2), to = std::min(height, end + 2);
      std::vector<uint8_t> across(static_cast<size_t>(to - from) * w), corner(across.size());
      const auto at = [&](std::vector<uint8_t>& v, int y) {
        return v.data() + static_cast<size_t>(y - from) * w;
      };
      for (int y = from; y < to; ++y) {
        const uint8_t* m = lit + static_cast<size_t>(y) * w;
        uint8_t* h = at(across, y);
        for (size_t x = 0; x + 2 < w; ++x) h[x] = m[x] & m[x + 1] & m[x + 2] & 1;
        h[w - 2] = h[w - 1] = 0;
      }
      for (int y = from; y < end; ++y) {
        uint8_t* c = at(corner, y);
        if (y + 2 >= height) {
          std::fill(c, c + w, 0);
          continue;
        }
        const uint8_t *h0 = at(across, y), *h1 = at(across, y + 1), *h2 = at(across, y + 2);
        for (size_t x = 0; x < w; ++x) c[x] = h0[x] & h1[x] & h2[x];
      }
      for (int y = first; y < end; ++y) {
        // A pixel is in a block whose corner is up to two left and two up.
        uint8_t* v = at(across, y);  // its rows are done with
        const uint8_t* c0 = at(corner, y);
        const uint8_t* c1 = y - 1 >= from ? at(corner, y - 1) : c0;
        const uint8_t* c2 = y - 2 >= from ? at(corner, y - 2) : c1;
        for (size_t x = 0; x < w; ++x) v[x] = c0[x] | c1[x] | c2[x];
        uint8_t* a = row(other, y);
        a[0] = v[0];
        a[1] = v[0] | v[1];
        for (size_t x = 2; x < w; ++x) a[x] = v[x] | v[x - 1] | v[x - 2];
      }
    } catch (const std::bad_alloc&) {
      short_of_memory[band] = 1;
    }
  });
  if (std::find(short_of_memory.begin(), short_of_memory.end(), 1) != short_of_memory.end())
    throw std::bad_alloc();
  // The outline pixels beside the blocks join them, twice over: the ends
  // of the rows that run into an area, and the odd pixels between its
  // blocks, are drawn with it rather than as strokes a pixel long.
  std::vector<uint8_t>* area = &other;
  std::vector<uint8_t>* spare = &one;
  for (int step = 0; step < kGrowth; ++step) {
    in_bands(height, [&](int first, int end, unsigned) {
      for (int y = first; y < end; ++y) {
        const uint8_t* a = row(*area, y);
        const uint8_t* up = y > 0 ? row(*area, y - 1) : a;
        const uint8_t* down = y + 1 < height ? row(*area, y + 1) : a;
        const uint8_t* m = lit + static_cast<size_t>(y) * w;
        uint8_t* g = row(*spare, y);
        g[0] = a[0] | (m[0] & (up[0] | down[0] | a[1]));
        for (size_t x = 1; x + 1 < w; ++x)
          g[x] = a[x] | (m[x] & (up[x] | down[x] | a[x - 1] | a[x + 1]));
        g[w - 1] = a[w - 1] | (m[w - 1] & (up[w - 1] | down[w - 1] | a[w - 2]));
      }
    });
    std::swap(area, spare);
  }
  if (std::find(area->begin(), area->end(), 1) == area->end())
    return loops;
  // Each corner's edges from the four pixels round it, a band of corner
  // rows at a time.
  const size_t cw = w + 1;
  std::vector<uint8_t> out(cw * (static_cast<size_t>(height) + 1), 0);
  const std::vector<uint8_t>& in = *area;
  in_bands(height + 1, [&](int first, int end, unsigned) {
    for (int y = first; y < end; ++y) {
      uint8_t* o = out.data() + static_cast<size_t>(y) * cw;
      const uint8_t* above = y > 0 ? in.data() + static_cast<size_t>(y - 1) * w : nullptr;
      const uint8_t* below = y < height ? in.data() + static_cast<size_t>(y) * w : nullptr;
      for (size_t x = 0; x <= w; ++x) {
        const uint8_t tl = above && x > 0 ? above[x - 1] : 0, tr = above && x < w ? above[x] : 0;
        const uint8_t bl = below && x > 0 ? below[x - 1] : 0, br = below && x < w ? below[x] : 0;
        o[x] = static_cast<uint8_t>((br & ~tr & 1) * kRight | (bl & ~br & 1) * kDown |
                                    (tl & ~bl & 1) * kLeft | (tr & ~tl & 1) * kUp);
      }
    }
  });
  in_bands(height, [&](int first, int end, unsigned) {
    for (size_t p = static_cast<size_t>(first) * w; p < static_cast<size_t>(end) * w; ++p)
      mask.pixels[p] = static_cast<uint8_t>(mask.pixels[p] & ~in[p]);
  });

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

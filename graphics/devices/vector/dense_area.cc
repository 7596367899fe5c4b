#include "dense_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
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

// Bytes left unset until written.
class Bytes {
 public:
  explicit Bytes(size_t n) : data_(new uint8_t[n]), size_(n) {}
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  uint8_t operator[](size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_;
};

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
  // Left unset: each pass writes every byte that a later one reads, and the
  // passes share the first touch of their pages among the threads.
  Bytes one(mask.pixels.size()), other(mask.pixels.size());
  const auto row = [w](Bytes& v, int y) { return v.data() + static_cast<size_t>(y) * w; };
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
  Bytes* area = &other;
  Bytes* spare = &one;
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
  if (std::find(area->data(), area->data() + area->size(), 1) == area->data() + area->size())
    return loops;
  // Each corner's edges from the four pixels round it, a band of corner
  // rows at a time.
  const size_t cw = w + 1;
  // Each corner row padded with a row of nothing above and below the
  // page, and a column of nothing either side.
  Bytes out(cw * (static_cast<size_t>(height) + 1));
  const Bytes& in = *area;
  in_bands(height + 1, [&](int first, int end, unsigned band) {
    std::vector<uint8_t> above, below;
    try {
      above.assign(w + 2, 0);
      below.assign(w + 2, 0);
    } catch (const std::bad_alloc&) {
      short_of_memory[band] = 1;
      return;
    }
    for (int y = first; y < end; ++y) {
      uint8_t* o = out.data() + static_cast<size_t>(y) * cw;
      // Pixel x of a row at x + 1, nothing at 0 and w + 1.
      if (y > 0) std::copy_n(in.data() + static_cast<size_t>(y - 1) * w, w, above.data() + 1);
      else std::fill(above.begin(), above.end(), 0);
      if (y < height) std::copy_n(in.data() + static_cast<size_t>(y) * w, w, below.data() + 1);
      else std::fill(below.begin(), below.end(), 0);
      const uint8_t* a = above.data();
      const uint8_t* b = below.data();
      for (size_t x = 0; x <= w; ++x) {
        const uint8_t tl = a[x], tr = a[x + 1], bl = b[x], br = b[x + 1];
        o[x] = static_cast<uint8_t>((br & ~tr & 1) * kRight | (bl & ~br & 1) * kDown |
                                    (tl & ~bl & 1) * kLeft | (tr & ~tl & 1) * kUp);
      }
    }
  });
  if (std::find(short_of_memory.begin(), short_of_memory.end(), 1) != short_of_memory.end())
    throw std::bad_alloc();
  in_bands(height, [&](int first, int end, unsigned) {
    for (size_t p = static_cast<size_t>(first) * w; p < static_cast<size_t>(end) * w; ++p)
      mask.pixels[p] = static_cast<uint8_t>(mask.pixels[p] & ~in[p]);
  });

  Polylines traced;
  std::vector<int64_t> corners;  // of the loop being traced, where it turns, (x, y) pairs
  const size_t corners_in_all = out.size();
  for (size_t start = 0; start < corners_in_all; ++start) {
    // Most corners have no edge: passed over eight at a time.
    if (start + 8 <= corners_in_all && start % 8 == 0) {
      uint64_t eight;
      std::memcpy(&eight, out.data() + start, sizeof eight);
      if (eight == 0) {
        start += 7;
        continue;
      }
    }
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

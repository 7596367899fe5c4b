// The area is worked out on rows of bits, 64 pixels a word: each pass over
// the page is a few operations a word rather than a few a pixel, and the
// mask's bytes are read once, to pack them. The boundary is traced along
// the pixels' edges that part the area from the rest, kept as bits, one for
// each side of a pixel: which way each runs follows from the area.
#include "dense_area.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/cores.h"
#include "base/huge_pages.h"
#include "base/parts.h"
#include "polyline_simplify.h"

namespace {

// The boundary's edges leaving a corner of the pixel grid: each edge runs
// with the area on its right (y downward), so that every corner has as many
// edges in as out.
enum : uint8_t { kRight = 1, kDown = 2, kLeft = 4, kUp = 8 };

// Rows that run together fill areas many pixels across. Two lines that
// merely cross or touch make a block of 2 x 2, and a stripe two pixels
// wide is shorter written as its strokes than as a shape.
constexpr int kBlock = 3;
constexpr int kGrowth = 2;

// Words left unset until written, in huge pages where the system gives
// them: a fault for every 2 MiB first written rather than every 4 KiB.
std::unique_ptr<uint64_t[]> words_unset(size_t n) {
  std::unique_ptr<uint64_t[]> words(new uint64_t[n]);
  ask_for_huge_pages(words.get(), n * sizeof(uint64_t));
  return words;
}

// A word of a row of bits shifted by k (1 or 2) toward higher pixels (bit
// x then holds pixel x - k) or toward lower ones (pixel x + k), the bits
// carried over from the next word; nothing comes in past the row's ends.
uint64_t from_left(const uint64_t* row, size_t j, int k) {
  return row[j] << k | (j > 0 ? row[j - 1] >> (64 - k) : 0);
}
uint64_t from_right(const uint64_t* row, size_t j, size_t words, int k) {
  return row[j] >> k | (j + 1 < words ? row[j + 1] << (64 - k) : 0);
}

// Bit 0 of each of the 8 bytes at p, the first byte's in bit 0.
uint64_t pack_eight(const uint8_t* p) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 0; i < 8; ++i) v |= uint64_t{p[i]} << (8 * i);
  }
  // Each byte's bit to a place of its own in the top byte: the products'
  // bits never meet, so nothing carries.
  return ((v & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
}

// Bytes a band of rows takes on at least before it is worth a thread.
constexpr size_t kBytesABand = size_t{256} << 10;

// Runs body(first, end, band) over bands of the rows 0 to rows - 1, each
// row `bytes` bytes of work, on several threads; returns when all are done.
template <typename Body>
void in_bands(int rows, size_t bytes, const Body& body) {
  const size_t most = std::min<size_t>(usable_cores(), static_cast<size_t>(rows) / 64);
  const int bands = static_cast<int>(
      std::clamp<size_t>(static_cast<size_t>(rows) * bytes / kBytesABand, 1, std::max<size_t>(most, 1)));
  run_in_parts(static_cast<unsigned>(bands), [&](unsigned band) {
    const int b = static_cast<int>(band);
    body(static_cast<int>(int64_t{rows} * b / bands), static_cast<int>(int64_t{rows} * (b + 1) / bands),
         band);
  });
}

}  // namespace

DenseArea::DenseArea(Screen& mask)
    : height_(mask.height),
      // Every row of bits, of the pixels and of the corners alike, has room
      // for the w + 1 corners of a row: the bits past a row's pixels stay
      // clear.
      words_((static_cast<size_t>(std::max(mask.width, 0)) + 1 + 63) / 64) {
  const int width = mask.width, height = height_;
  const size_t w = static_cast<size_t>(width), words = words_;
  if (width < kBlock || height < kBlock)
    return;
  using Words = std::unique_ptr<uint64_t[]>;
  const auto row = [words](Words& v, int y) { return v.get() + static_cast<size_t>(y) * words; };
  const size_t page = words * static_cast<size_t>(height);
  const size_t row_bytes = words * sizeof(uint64_t);
  // Left unset: each pass writes every word that a later one reads, and the
  // passes share the first touch of their pages among the threads. The
  // lit pixels' rows have one more after them, for the edges' at the end.
  Words lit = words_unset(page + words), one = words_unset(page), other = words_unset(page);
  std::vector<char> short_of_memory(usable_cores() + 1, 0);
  // The outline pixels, and where three of them lie side by side: the top
  // row of a block, at its left end.
  in_bands(height, w + 2 * row_bytes, [&](int first, int end, unsigned) {
    for (int y = first; y < end; ++y) {
      const uint8_t* m = mask.pixels.data() + static_cast<size_t>(y) * w;
      uint64_t* l = row(lit, y);
      for (size_t j = 0; j < words; ++j) {
        const size_t x = 64 * j;
        uint64_t bits = 0;
        if (x + 64 <= w) {
          for (int k = 0; k < 8; ++k) bits |= pack_eight(m + x + 8 * k) << (8 * k);
        } else {
          for (size_t i = x; i < w; ++i) bits |= uint64_t{m[i] & 1u} << (i - x);
        }
        l[j] = bits;
      }
      uint64_t* h = row(one, y);
      for (size_t j = 0; j < words; ++j)
        h[j] = l[j] & from_right(l, j, words, 1) & from_right(l, j, words, 2);
    }
  });
  // Three such down: a block's top left corner; then every pixel of the
  // blocks, each in a block whose corner is up to two left and two up. A
  // band of rows at a time, with the corners of the two rows above it.
  in_bands(height, 4 * row_bytes, [&](int first, int end, unsigned band) {
    try {
      const int from = std::max(0, first - 2);
      std::vector<uint64_t> corner(static_cast<size_t>(end - from) * words), v(words);
      const auto corners = [&](int y) { return corner.data() + static_cast<size_t>(y - from) * words; };
      for (int y = from; y < end; ++y) {
        uint64_t* c = corners(y);
        if (y + 2 >= height) continue;  // left clear
        const uint64_t *h0 = row(one, y), *h1 = row(one, y + 1), *h2 = row(one, y + 2);
        for (size_t j = 0; j < words; ++j) c[j] = h0[j] & h1[j] & h2[j];
      }
      for (int y = first; y < end; ++y) {
        const uint64_t* c0 = corners(y);
        const uint64_t* c1 = y - 1 >= from ? corners(y - 1) : c0;
        const uint64_t* c2 = y - 2 >= from ? corners(y - 2) : c1;
        for (size_t j = 0; j < words; ++j) v[j] = c0[j] | c1[j] | c2[j];
        uint64_t* a = row(other, y);
        for (size_t j = 0; j < words; ++j)
          a[j] = v[j] | from_left(v.data(), j, 1) | from_left(v.data(), j, 2);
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
  Words* area = &other;
  Words* spare = &one;
  for (int step = 0; step < kGrowth; ++step) {
    in_bands(height, 4 * row_bytes, [&](int first, int end, unsigned) {
      for (int y = first; y < end; ++y) {
        const uint64_t* a = row(*area, y);
        const uint64_t* up = y > 0 ? row(*area, y - 1) : a;
        const uint64_t* down = y + 1 < height ? row(*area, y + 1) : a;
        const uint64_t* l = row(lit, y);
        uint64_t* g = row(*spare, y);
        for (size_t j = 0; j < words; ++j)
          g[j] = a[j] | (l[j] & (up[j] | down[j] | from_left(a, j, 1) | from_right(a, j, words, 1)));
      }
    });
    std::swap(area, spare);
  }
  const uint64_t* const in = area->get();
  if (std::all_of(in, in + page, [](uint64_t bits) { return bits == 0; }))
    return;
  // The sides of the area's pixels that it does not share with another of
  // them: across, side x of corner row y the top of pixel (x, y) and the
  // bottom of (x, y - 1), one of them in the area; down, side x of pixel
  // row y the left of pixel (x, y) and the right of (x - 1, y). The lit
  // pixels and the spare rows are done with, and take them.
  uint64_t* const across = lit.get();  // height + 1 rows
  uint64_t* const down = spare->get();  // height rows
  const std::vector<uint64_t> nothing(words, 0);
  const auto area_row = [&](int64_t y) {
    return y < 0 || y >= height ? nothing.data() : in + static_cast<size_t>(y) * words;
  };
  in_bands(height + 1, 4 * row_bytes, [&](int first, int end, unsigned) {
    for (int y = first; y < end; ++y) {
      const uint64_t *below = area_row(y), *above = area_row(y - 1);
      uint64_t* a = across + static_cast<size_t>(y) * words;
      for (size_t j = 0; j < words; ++j) a[j] = below[j] ^ above[j];
      if (y == height) continue;
      uint64_t* d = down + static_cast<size_t>(y) * words;
      for (size_t j = 0; j < words; ++j) d[j] = below[j] ^ from_left(below, j, 1);
      // The area's pixels leave the mask, for the strokes.
      uint8_t* m = mask.pixels.data() + static_cast<size_t>(y) * w;
      for (size_t j = 0; j < words; ++j)
        for (uint64_t bits = below[j]; bits != 0; bits &= bits - 1)
          m[64 * j + static_cast<size_t>(std::countr_zero(bits))] &= static_cast<uint8_t>(~1u);
    }
  });
  area_ = std::move(*area);
  across_ = std::move(lit);
  down_ = std::move(*spare);
}

Polylines DenseArea::trace(double tolerance) {
  Polylines loops;
  if (!area_)
    return loops;
  const int height = height_;
  const size_t words = words_;
  const uint64_t* const in = area_.get();
  uint64_t* const across = across_.get();
  uint64_t* const down = down_.get();
  const std::vector<uint64_t> nothing(words, 0);
  const auto area_row = [&](int64_t y) {
    return y < 0 || y >= height ? nothing.data() : in + static_cast<size_t>(y) * words;
  };
  // The edges leaving corner (x, y), each a side not yet traced, running
  // with the area on its right: right along the top of an area's pixel,
  // left along the bottom of one, down along the right of one, up along
  // the left of one.
  const auto has = [](const uint64_t* side, int64_t x) {
    return x >= 0 && (side[static_cast<size_t>(x) / 64] >> (x % 64) & 1) != 0;
  };
  const auto bits_at = [&](int64_t x, int64_t y) {
    const uint64_t *below = area_row(y), *above = area_row(y - 1);
    const uint64_t* a = across + static_cast<size_t>(y) * words;
    const uint64_t* d = y < height ? down + static_cast<size_t>(y) * words : nothing.data();
    const uint64_t* u = y > 0 ? down + static_cast<size_t>(y - 1) * words : nothing.data();
    return static_cast<uint8_t>((has(a, x) && has(below, x)) * kRight |
                                (has(d, x) && has(below, x - 1)) * kDown |
                                (has(a, x - 1) && has(above, x - 1)) * kLeft |
                                (has(u, x) && has(above, x)) * kUp);
  };
  const auto take_edge = [&](int64_t x, int64_t y, uint8_t edge) {
    uint64_t* side = edge == kRight || edge == kLeft ? across + static_cast<size_t>(y) * words
                     : edge == kDown                  ? down + static_cast<size_t>(y) * words
                                                      : down + static_cast<size_t>(y - 1) * words;
    const int64_t at = edge == kLeft ? x - 1 : x;
    side[static_cast<size_t>(at) / 64] &= ~(uint64_t{1} << (at % 64));
  };
  // Which corners of word j of corner row y have an edge left.
  const auto corners_left = [&](size_t y, size_t j) {
    const uint64_t *below = area_row(static_cast<int64_t>(y)),
                   *above = area_row(static_cast<int64_t>(y) - 1);
    const uint64_t* a = across + y * words;
    const uint64_t* d = y < static_cast<size_t>(height) ? down + y * words : nothing.data();
    const uint64_t* u = y > 0 ? down + (y - 1) * words : nothing.data();
    return (a[j] & below[j]) | (d[j] & from_left(below, j, 1)) |
           (from_left(a, j, 1) & from_left(above, j, 1)) | (u[j] & above[j]);
  };
  Polylines traced;
  std::vector<int64_t> corners;  // of the loop being traced, where it turns, (x, y) pairs
  // The corners row by row, each from left to right, a loop traced from
  // each that has an edge left.
  const size_t corner_rows = static_cast<size_t>(height) + 1;
  for (size_t cy = 0; cy < corner_rows; ++cy) {
    for (size_t j = 0; j < words; ++j) {
      uint64_t left = corners_left(cy, j);
      while (left != 0) {
        const int b = std::countr_zero(left);
        int64_t x = static_cast<int64_t>(64 * j) + b, y = static_cast<int64_t>(cy);
        uint8_t heading = 0;
        corners.clear();
        for (;;) {
          const uint8_t bits = bits_at(x, y);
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
          take_edge(x, y, take);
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
          traced.xy.push_back(fx);
          traced.xy.push_back(fy);
        };
        for (size_t i = 0; i < n; ++i) {
          const size_t next = i + 1 == n ? 0 : i + 1;
          const int64_t ax = corners[2 * i], ay = corners[2 * i + 1];
          const int64_t bx = corners[2 * next], by = corners[2 * next + 1];
          const double dx = bx > ax ? 0.5 : bx < ax ? -0.5 : 0, dy = by > ay ? 0.5 : by < ay ? -0.5 : 0;
          add(static_cast<double>(ax) + dx, static_cast<double>(ay) + dy);
          add(static_cast<double>(bx) - dx, static_cast<double>(by) - dy);
        }
        if (traced.points() > first)
          traced.xy.insert(traced.xy.end(), {traced.xy[2 * first], traced.xy[2 * first + 1]});
        traced.ends.push_back(static_cast<uint32_t>(traced.points()));
        // The corners after this one, as the loops traced have left them.
        const uint64_t after = b == 63 ? 0 : ~((uint64_t{2} << b) - 1);
        left = corners_left(cy, j) & after;
      }
    }
  }
  area_.reset();
  across_.reset();
  down_.reset();
  return simplified(traced, tolerance);
}

Polylines take_dense_area(Screen& mask, double tolerance) {
  return DenseArea(mask).trace(tolerance);
}

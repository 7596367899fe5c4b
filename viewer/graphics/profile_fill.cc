// Filling a row profile by columns.
//
// Call the profile's points P0 .. Pm (m = n - 1), the chain P1 .. Pm-1 with
// strictly increasing x, and B the y of P0 and Pm. Pixel (X, Y) is inside
// when an odd number of the edges crossing scanline Y cross it at or left of
// X. For X with x(Pi) <= X < x(Pi+1), the edges wholly at or left of X are
// the vertical at the left end and the chain's edges up to Pi; the y ranges
// they cross chain up from B to y(Pi), so together they count an odd number
// of times exactly on the scanlines between B and y(Pi), [min, max). Edge
// Pi Pi+1 adds the scanlines where it crosses at or left of X, a run that
// starts or ends at y(Pi), and nothing else reaches X. The two runs share
// their end at y(Pi), so what they leave covered is again one run: the
// scanlines between B and a single boundary v, [min(v, B), max(v, B)).
//
// With dx = x(Pi+1) - x(Pi) > 0, dy = y(Pi+1) - y(Pi) and
// g = floor((X - x(Pi)) |dy| / dx), the edge crosses scanline Y at or left
// of X for Y from y(Pi) to y(Pi) + g when it goes down (dy > 0), so
// v = y(Pi) + g + 1; and for Y from y(Pi) - g to y(Pi) - 1 when it goes up,
// so v = y(Pi) - g, which also serves a level edge (g = 0).
//
// The runs are then written 16 columns at a time: the scanlines that every
// column of a block covers take the pattern's bytes whole, the others are
// blended by a mask of the columns that cover them.
#include "profile_fill.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// A block's 16 columns as bytes, and their runs' ends as two halves of 8
// 16-bit lanes, vectors of the size every target's registers hold.
constexpr int kLanes = 16;
typedef uint8_t Bytes __attribute__((vector_size(kLanes)));
typedef int16_t Half __attribute__((vector_size(kLanes)));

// The scanlines [top, bottom) each column covers, relative to the viewport's
// top and cut to it, for the blocks of 16 screen columns the profile touches.
struct ProfileScratch {
  std::vector<int16_t> top;
  std::vector<int16_t> bottom;
};

// The first chain edge Pi Pi+1 (1 <= i <= n - 3) that reaches right of x:
// the chain point before the first one right of x.
size_t first_edge_right_of(size_t n, const int16_t* points, int32_t x) {
  size_t lo = 1, hi = n - 2;  // points[2 * hi] > x, as x < x(Pn-2)
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (points[2 * mid] > x)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// The mask of a block's 16 columns from the comparisons of its two halves,
// whose 16-bit lanes are each all ones or all zeros: their low bytes, in
// order.
inline Bytes mask_of(Half left, Half right) {
  return __builtin_shufflevector(reinterpret_cast<Bytes>(left), reinterpret_cast<Bytes>(right), 0,
                                 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// Lane by lane, and across the lanes.
inline Half lesser(Half a, Half b) { return a < b ? a : b; }
inline Half greater(Half a, Half b) { return a > b ? a : b; }
inline int16_t smallest(Half v) {
  int16_t m = v[0];
  for (int j = 1; j < kLanes / 2; ++j) m = std::min<int16_t>(m, v[j]);
  return m;
}
inline int16_t largest(Half v) {
  int16_t m = v[0];
  for (int j = 1; j < kLanes / 2; ++j) m = std::max<int16_t>(m, v[j]);
  return m;
}

// Row at of a block: the masked columns take colour, the others keep theirs.
inline void blend(uint8_t* at, Bytes mask, Bytes colour) {
  Bytes old;
  std::memcpy(&old, at, kLanes);
  old = (old & ~mask) | (colour & mask);
  std::memcpy(at, &old, kLanes);
}

}  // namespace

bool is_row_profile(size_t n, const int16_t* points) {
  if (n < 3) return false;
  const size_t last = n - 1;
  if (points[0] != points[2] || points[2 * last] != points[2 * last - 2] ||
      points[1] != points[2 * last + 1])
    return false;
  for (size_t i = 1; i + 2 < n; ++i)
    if (points[2 * i + 2] <= points[2 * i]) return false;
  return true;
}

void fill_row_profile(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                      const FillStyle& style) {
  if (clip.right < clip.left || clip.bottom < clip.top) return;
  const int32_t columns = clip.right - clip.left + 1;
  const int32_t rows = clip.bottom - clip.top + 1;
  const int32_t from = std::max<int32_t>(points[2], 0);
  const int32_t to = std::min<int32_t>(points[2 * (n - 2)], columns);
  if (from >= to) return;
  const int32_t base = points[1];

  // Screen columns [first, end), in whole blocks from block_lo to block_hi.
  const int32_t first = clip.left + from;
  const int32_t end = clip.left + to;
  const int32_t block_lo = first & -kLanes;
  const int32_t block_hi = (end + kLanes - 1) & -kLanes;
  thread_local ProfileScratch scratch;
  scratch.top.resize(static_cast<size_t>(block_hi - block_lo));
  scratch.bottom.resize(scratch.top.size());
  // Indexed by screen column less block_lo.
  int16_t* const top = scratch.top.data();
  int16_t* const bottom = scratch.bottom.data();
  // Columns of the blocks outside the profile or the viewport cover nothing.
  for (int32_t x = block_lo; x < first; ++x) top[x - block_lo] = bottom[x - block_lo] = 0;
  for (int32_t x = end; x < block_hi; ++x) top[x - block_lo] = bottom[x - block_lo] = 0;

  size_t i = first_edge_right_of(n, points, from);
  uint32_t reciprocal_of = 0;
  uint64_t reciprocal = 0;
  for (int32_t x = from; x < to; ++i) {
    const int32_t xp = points[2 * i], yp = points[2 * i + 1];
    const int32_t xq = points[2 * i + 2], yq = points[2 * i + 3];
    const auto dx = static_cast<uint32_t>(xq - xp);
    const int32_t dy = yq - yp;
    const uint32_t rise = static_cast<uint32_t>(dy < 0 ? -dy : dy);
    const int32_t down = dy > 0;
    // g and its remainder r over dx at column x, stepped one column at a
    // time. Only where the viewport cuts into an edge does its first column
    // need a division; (X - x(Pi)) |dy| < 2^32, as both are below 2^16.
    uint32_t g = 0, r = 0;
    if (x != xp) {
      const uint32_t start = static_cast<uint32_t>(x - xp) * rise;
      g = start / dx;
      r = start % dx;
    }
    // |dy| / dx as a multiplication by m = floor(2^32 / dx) + 1: with
    // e = m dx - 2^32 in (0, dx], |dy| m / 2^32 exceeds |dy| / dx by
    // |dy| e / (dx 2^32) < 1 / dx, too little to reach the next integer.
    // The columns of an evenly spaced profile all share one dx, so m is
    // worked out once.
    if (dx != reciprocal_of) {
      reciprocal = (uint64_t{1} << 32) / dx + 1;
      reciprocal_of = dx;
    }
    const auto step = static_cast<uint32_t>((rise * reciprocal) >> 32);
    const uint32_t step_r = rise - step * dx;
    for (const int32_t stop = std::min(xq, to); x < stop; ++x) {
      const int32_t v = down ? yp + static_cast<int32_t>(g) + 1 : yp - static_cast<int32_t>(g);
      const int32_t at = clip.left + x - block_lo;
      top[at] = static_cast<int16_t>(std::clamp(std::min(v, base), 0, rows));
      bottom[at] = static_cast<int16_t>(std::clamp(std::max(v, base), 0, rows));
      r += step_r;
      const bool carry = r >= dx;
      r -= carry ? dx : 0;
      g += step + carry;
    }
  }

  // The pattern's bytes for a block, by scanline: blocks start at multiples
  // of 16, so column j of every block is at j modulo 8 in the pattern.
  Bytes colour[8];
  for (int y = 0; y < 8; ++y)
    for (int j = 0; j < kLanes; ++j)
      colour[y][j] =
          (style.pattern[y] & (0x80 >> (j & 7))) ? style.fill_colour : style.back_colour;

  // A pattern of eight equal rows, such as a solid or empty one, needs no
  // choosing by scanline.
  bool uniform = true;
  for (int y = 1; y < 8; ++y) uniform &= style.pattern[y] == style.pattern[0];

  uint8_t* const pixels = screen.pixels.data();
  const int32_t width = screen.width;
  for (int32_t bx = block_lo; bx < block_hi; bx += kLanes) {
    const int16_t* const block_tops = top + (bx - block_lo);
    const int16_t* const block_bottoms = bottom + (bx - block_lo);
    // The scanlines some column's run covers, [lo, hi), and those every
    // column's run covers, [all_lo, all_hi), counting only the columns that
    // have a run: the ends of the profile and of the viewport leave some
    // without.
    Half tops[2], bottoms[2];
    std::memcpy(tops, block_tops, sizeof tops);
    std::memcpy(bottoms, block_bottoms, sizeof bottoms);
    const Half has[2] = {tops[0] < bottoms[0], tops[1] < bottoms[1]};
    const Half most = Half{} + INT16_MAX, least = Half{} + INT16_MIN;
    const int32_t lo = smallest(lesser(has[0] ? tops[0] : most, has[1] ? tops[1] : most));
    const int32_t hi = largest(greater(has[0] ? bottoms[0] : least, has[1] ? bottoms[1] : least));
    const int32_t all_lo = largest(greater(has[0] ? tops[0] : least, has[1] ? tops[1] : least));
    const int32_t all_hi = smallest(lesser(has[0] ? bottoms[0] : most, has[1] ? bottoms[1] : most));
    const bool full = largest(has[0] & has[1]) != 0;  // no lane without a run
    if (lo >= hi) continue;
    if (bx + kLanes > width) {
      // The last block of a screen whose width is no multiple of 16: its
      // columns one by one, none past the screen's edge.
      for (int32_t x = bx; x < end; ++x)
        for (int32_t y = block_tops[x - bx]; y < block_bottoms[x - bx]; ++y) {
          const int32_t sy = clip.top + y;
          pixels[static_cast<size_t>(sy) * width + x] = colour[sy & 7][x & 7];
        }
      continue;
    }
    const int32_t screen_top = clip.top;
    uint8_t* at = pixels + static_cast<size_t>(screen_top + lo) * width + bx;
    int32_t y = lo;
    // The scanline as a vector, stepped along with y.
    Half row = Half{} + static_cast<int16_t>(lo);
    if (all_lo < all_hi) {
      // Above the scanlines that every run covers, a column's run has
      // started or not yet; below them, it has ended or not yet.
      const Bytes runs = mask_of(tops[0] < bottoms[0], tops[1] < bottoms[1]);
      const Half before[2] = {tops[0] - 1, tops[1] - 1};
      for (; y < all_lo; ++y, at += width, row += 1)
        blend(at, mask_of(row > before[0], row > before[1]) & runs, colour[(screen_top + y) & 7]);
      if (full && uniform) {
        for (; y < all_hi; ++y, at += width) std::memcpy(at, &colour[0], kLanes);
      } else if (full) {
        for (; y < all_hi; ++y, at += width)
          std::memcpy(at, &colour[(screen_top + y) & 7], kLanes);
      } else {
        for (; y < all_hi; ++y, at += width) blend(at, runs, colour[(screen_top + y) & 7]);
      }
      row = Half{} + static_cast<int16_t>(y);
      for (; y < hi; ++y, at += width, row += 1)
        blend(at, mask_of(bottoms[0] > row, bottoms[1] > row) & runs, colour[(screen_top + y) & 7]);
    } else {
      for (; y < hi; ++y, at += width, row += 1) {
        const Half in[2] = {(tops[0] <= row) & (bottoms[0] > row),
                            (tops[1] <= row) & (bottoms[1] > row)};
        blend(at, mask_of(in[0], in[1]), colour[(screen_top + y) & 7]);
      }
    }
  }
}

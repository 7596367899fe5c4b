// Filling a row profile by columns: its runs (see column_runs.h) are written
// 16 columns at a time. The scanlines that every column of a block covers
// take the pattern's bytes whole, the others are blended by a mask of the
// columns that cover them.
#include "profile_fill.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "base/thread_scratch.h"
#include "column_runs.h"

namespace {

// A block's 16 columns as bytes, and their runs' ends as two halves of 8
// 16-bit lanes, vectors of the size every target's registers hold.
constexpr int kLanes = 16;
typedef uint8_t Bytes __attribute__((vector_size(kLanes)));
typedef int16_t Half __attribute__((vector_size(kLanes)));

// Room for the runs of the blocks a profile touches, kept between calls so
// that drawing many rows does not allocate each time.
struct ProfileScratch {
  std::vector<int16_t> top;
  std::vector<int16_t> bottom;
};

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

// The runs of the profile's screen columns [first, end), laid out in the
// whole blocks around them, from lo to hi: the columns outside the profile or
// the viewport cover nothing.
struct Blocks {
  int32_t lo;
  int32_t hi;
  int32_t end;
  int16_t* top;  // indexed by screen column less lo
  int16_t* bottom;
};

Blocks blocks_around(int32_t first, int32_t end, ProfileScratch& scratch) {
  const int32_t lo = first & -kLanes;
  const int32_t hi = (end + kLanes - 1) & -kLanes;
  scratch.top.resize(static_cast<size_t>(hi - lo));
  scratch.bottom.resize(scratch.top.size());
  int16_t* const top = scratch.top.data();
  int16_t* const bottom = scratch.bottom.data();
  for (int32_t x = lo; x < first; ++x) top[x - lo] = bottom[x - lo] = 0;
  for (int32_t x = end; x < hi; ++x) top[x - lo] = bottom[x - lo] = 0;
  return {lo, hi, end, top, bottom};
}

// The pattern's bytes for a block, by scanline: blocks start at multiples
// of 16, so column j of every block is at j modulo 8 in the pattern. A
// pattern of eight equal rows, such as a solid or empty one, is uniform:
// it needs no choosing by scanline.
struct BlockPattern {
  Bytes colour[8];
  bool uniform;
};

BlockPattern block_pattern(const FillStyle& style) {
  BlockPattern p{};
  for (int y = 0; y < 8; ++y)
    for (int j = 0; j < kLanes; ++j) p.colour[y][j] = style.colour_at(j, y);
  p.uniform = true;
  for (int y = 1; y < 8; ++y) p.uniform &= style.pattern[y] == style.pattern[0];
  return p;
}

// One block's columns' runs, as vectors. The scanlines some column's run
// covers, [lo, hi), and those every column's run covers, [all_lo, all_hi),
// counting only the columns that have a run: the ends of the profile and of
// the viewport leave some without.
struct BlockRuns {
  Half tops[2], bottoms[2];
  int32_t lo, hi, all_lo, all_hi;
  bool full;  // no lane without a run
};

inline BlockRuns block_runs(const int16_t* block_tops, const int16_t* block_bottoms) {
  BlockRuns r;
  std::memcpy(r.tops, block_tops, sizeof r.tops);
  std::memcpy(r.bottoms, block_bottoms, sizeof r.bottoms);
  const Half has[2] = {r.tops[0] < r.bottoms[0], r.tops[1] < r.bottoms[1]};
  const Half most = Half{} + INT16_MAX, least = Half{} + INT16_MIN;
  r.lo = smallest(lesser(has[0] ? r.tops[0] : most, has[1] ? r.tops[1] : most));
  r.hi = largest(greater(has[0] ? r.bottoms[0] : least, has[1] ? r.bottoms[1] : least));
  r.all_lo = largest(greater(has[0] ? r.tops[0] : least, has[1] ? r.tops[1] : least));
  r.all_hi = smallest(lesser(has[0] ? r.bottoms[0] : most, has[1] ? r.bottoms[1] : most));
  r.full = largest(has[0] & has[1]) != 0;
  return r;
}

// One whole block of 16 columns from `at`, its first column's pixel on
// scanline r.lo of the runs, which count from screen scanline screen_top.
inline void write_block(uint8_t* at, int32_t width, int32_t screen_top, const BlockRuns& r,
                        const BlockPattern& p) {
  int32_t y = r.lo;
  // The scanline as a vector, stepped along with y.
  Half row = Half{} + static_cast<int16_t>(r.lo);
  if (r.all_lo >= r.all_hi) {
    for (; y < r.hi; ++y, at += width, row += 1) {
      const Half in[2] = {(r.tops[0] <= row) & (r.bottoms[0] > row),
                          (r.tops[1] <= row) & (r.bottoms[1] > row)};
      blend(at, mask_of(in[0], in[1]), p.colour[(screen_top + y) & 7]);
    }
    return;
  }
  // Above the scanlines that every run covers, a column's run has started
  // or not yet; below them, it has ended or not yet.
  const Bytes runs = mask_of(r.tops[0] < r.bottoms[0], r.tops[1] < r.bottoms[1]);
  const Half before[2] = {r.tops[0] - 1, r.tops[1] - 1};
  for (; y < r.all_lo; ++y, at += width, row += 1)
    blend(at, mask_of(row > before[0], row > before[1]) & runs, p.colour[(screen_top + y) & 7]);
  if (r.full && p.uniform) {
    for (; y < r.all_hi; ++y, at += width) std::memcpy(at, &p.colour[0], kLanes);
  } else if (r.full) {
    for (; y < r.all_hi; ++y, at += width) std::memcpy(at, &p.colour[(screen_top + y) & 7], kLanes);
  } else {
    for (; y < r.all_hi; ++y, at += width) blend(at, runs, p.colour[(screen_top + y) & 7]);
  }
  row = Half{} + static_cast<int16_t>(y);
  for (; y < r.hi; ++y, at += width, row += 1)
    blend(at, mask_of(r.bottoms[0] > row, r.bottoms[1] > row) & runs,
          p.colour[(screen_top + y) & 7]);
}

// The blocks' runs, scanlines relative to screen_top, in the fill pattern.
void write_blocks(Screen& screen, int32_t screen_top, const Blocks& blocks,
                  const FillStyle& style) {
  const BlockPattern pattern = block_pattern(style);
  uint8_t* const pixels = screen.pixels.data();
  const int32_t width = screen.width;
  for (int32_t bx = blocks.lo; bx < blocks.hi; bx += kLanes) {
    const int16_t* const block_tops = blocks.top + (bx - blocks.lo);
    const int16_t* const block_bottoms = blocks.bottom + (bx - blocks.lo);
    const BlockRuns runs = block_runs(block_tops, block_bottoms);
    if (runs.lo >= runs.hi) continue;
    if (bx + kLanes > width) {
      // The last block of a screen whose width is no multiple of 16: its
      // columns one by one, none past the screen's edge.
      for (int32_t x = bx; x < blocks.end; ++x)
        for (int32_t y = block_tops[x - bx]; y < block_bottoms[x - bx]; ++y) {
          const int32_t sy = screen_top + y;
          pixels[static_cast<size_t>(sy) * width + x] = pattern.colour[sy & 7][x & 7];
        }
      continue;
    }
    write_block(pixels + static_cast<size_t>(screen_top + runs.lo) * width + bx, width,
                screen_top, runs, pattern);
  }
}

}  // namespace

// The points' coordinates taken as one run of 16-bit lanes, x and y by
// turns, every lane asked every question and the answers read only from the
// lanes they are about: uniform work on a fixed number of lanes is what a
// compiler turns into vector instructions, which on rows of tens of
// thousands of points is most of fillpoly's time. A step is compared modulo
// 2^16; among points that rise strictly it is below 2^16 and so exact.
PointsLook look_along(size_t n, const int16_t* points) {
  PointsLook look;
  if (n < 4) return look;
  constexpr size_t kLookLanes = 16;  // 8 points
  const int16_t* const q = points + 2;  // point 1
  const size_t lanes = 2 * (n - 3);     // points 1 to n - 3, each with the next
  const uint16_t step = static_cast<uint16_t>(points[4] - points[2]);
  int16_t lo[kLookLanes], hi[kLookLanes];
  uint16_t rises[kLookLanes], same[kLookLanes], steady[kLookLanes];
  for (size_t k = 0; k < kLookLanes; ++k) {
    lo[k] = INT16_MAX;
    hi[k] = INT16_MIN;
    rises[k] = same[k] = steady[k] = 0xFFFF;
  }
  // Lane k asks its questions of q[j + k] and the coordinate two lanes on.
  const auto ask = [&](size_t j, size_t k) {
    const int16_t a = q[j + k], b = q[j + k + 2];
    lo[k] = std::min(lo[k], a);
    hi[k] = std::max(hi[k], a);
    rises[k] &= static_cast<uint16_t>(-(b > a));
    same[k] &= static_cast<uint16_t>(-(b == a));
    steady[k] &= static_cast<uint16_t>(-(static_cast<uint16_t>(b - a) == step));
  };
  size_t j = 0;
  for (; j + kLookLanes <= lanes; j += kLookLanes)
    for (size_t k = 0; k < kLookLanes; ++k) ask(j, k);
  for (size_t k = 0; j + k < lanes; ++k) ask(j, k);
  for (size_t k = 0; k < kLookLanes; k += 2) {  // x in the even lanes, y in the odd
    look.rising = look.rising && rises[k] != 0;
    look.level = look.level && same[k] != 0;
    look.steady = look.steady && steady[k] != 0;
    look.y_lo = std::min(look.y_lo, lo[k + 1]);
    look.y_hi = std::max(look.y_hi, hi[k + 1]);
  }
  return look;
}

bool is_row_profile(size_t n, const int16_t* points, const PointsLook& look) {
  if (n < 3) return false;
  const size_t last = n - 1;
  return points[0] == points[2] && points[2 * last] == points[2 * last - 2] &&
         points[1] == points[2 * last + 1] && look.rising;
}

void fill_row_profile(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                      const FillStyle& style) {
  if (clip.right < clip.left || clip.bottom < clip.top) return;
  const ColumnSpan span = profile_columns(n, points, clip.right - clip.left + 1);
  if (span.from >= span.to) return;
  ProfileScratch& scratch = ThreadScratch<ProfileScratch>::get();
  const Blocks blocks = blocks_around(clip.left + span.from, clip.left + span.to, scratch);
  const int32_t at = clip.left + span.from - blocks.lo;
  profile_column_runs(n, points, span, clip.bottom - clip.top + 1, blocks.top + at,
                      blocks.bottom + at);
  write_blocks(screen, clip.top, blocks, style);
}

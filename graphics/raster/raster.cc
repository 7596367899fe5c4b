// Lines and filled polygons on the in-memory screen.
//
// Pixel (X, Y) has its centre at the integer point (X, Y) and lives at index
// Y * width + X. Only pixels inside the viewport are ever written; which
// pixels a shape covers never depends on the viewport, the viewport only
// decides which of them are written, and the work done follows the viewport's
// size, not the shape's. All arithmetic is exact integer arithmetic: 64-bit,
// widened to 128 bits only where a line with 32-bit ends needs the product of
// two 33-bit numbers.
//
// A line is stepped along its major axis, x when |dx| >= |dy| (a single point
// included), else y, from the end with the smaller major coordinate; the
// minor coordinate is the exact value rounded to the nearest integer, a half
// rounding toward +infinity.
//
// A polygon is its interior by the even-odd rule (see fill_interior; a row
// profile, the viewer's shape, is filled by columns to the same pixels, see
// profile_fill.h), then its outline on top: a line from each point to the
// next and from the last back to the first.
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/thread_scratch.h"
#include "profile_fill.h"

namespace {

using i64 = int64_t;
__extension__ typedef __int128 Wide;

// An inclusive range of pixel coordinates on one axis.
struct Span {
  i64 lo;
  i64 hi;
};

i64 floor_div(i64 a, i64 b) {
  const i64 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Wide floor_div_wide(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Wide ceil_div_wide(Wide a, Wide b) { return -floor_div_wide(-a, b); }

// Narrows [lo, hi] to the integers t with a * t >= b.
void keep_at_least(Wide a, Wide b, Wide& lo, Wide& hi) {
  if (a > 0) {
    lo = std::max(lo, ceil_div_wide(b, a));
  } else if (a < 0) {
    hi = std::min(hi, floor_div_wide(b, a));
  } else if (b > 0) {
    hi = lo - 1;
  }
}

// The pixel loop of a line: count pixels from index at, each a step of
// maj_stride along the major axis, with the rounding remainder r in
// [0, denom) moving the minor axis by min_stride whenever it leaves that
// range (|step| <= denom, so once at most).
void walk(uint8_t* pixels, i64 at, i64 count, i64 maj_stride, i64 min_stride, i64 r, i64 denom,
          i64 step, uint8_t colour) {
  if (step < 0) {
    // Counted from the other end of its range the remainder steps up:
    // r + step < 0 exactly when (denom - 1 - r) - step >= denom.
    r = denom - 1 - r;
    step = -step;
    min_stride = -min_stride;
  }
  // Each step selects the next remainder and index: r + step - denom, and a
  // minor step, when that is not negative.
  const i64 over = step - denom;
  const i64 both = maj_stride + min_stride;
  for (; count > 0; --count) {
    pixels[at] = colour;
    const i64 t = r + over;
    const bool carry = t >= 0;
    r = carry ? t : t + denom;
    at += carry ? both : maj_stride;
  }
}

// A line in terms of its major axis: at major coordinate maj0 + t, for t from
// 0 to dmaj (dmaj > 0, |dmin| <= dmaj), the minor coordinate is
//   min0 + round(dmin * t / dmaj) = min0 + floor((2 * dmin * t + dmaj) / (2 * dmaj)),
// an exact half rounding toward +infinity. Only the t whose pixel lies in the
// viewport are visited: the major range is cut to the viewport, then cut again
// to where the monotone minor coordinate is inside it, so a line far outside
// costs the same as a short one.
void trace(Screen& screen, i64 maj0, i64 min0, i64 dmaj, i64 dmin, Span maj_clip, Span min_clip,
           bool x_major, uint8_t colour) {
  i64 t_lo = std::max<i64>(0, maj_clip.lo - maj0);
  i64 t_hi = std::min<i64>(dmaj, maj_clip.hi - maj0);
  if (t_lo > t_hi) return;

  const i64 min1 = min0 + dmin;
  if (std::min(min0, min1) < min_clip.lo || std::max(min0, min1) > min_clip.hi) {
    // minor >= lo  <=>  2 dmin t >= dmaj (2 (lo - min0) - 1)
    // minor <= hi  <=>  2 dmin t <= dmaj (2 (hi - min0) + 1) - 1
    Wide lo = t_lo;
    Wide hi = t_hi;
    keep_at_least(Wide{2} * dmin, Wide{dmaj} * (Wide{2} * (min_clip.lo - min0) - 1), lo, hi);
    keep_at_least(Wide{-2} * dmin, 1 - Wide{dmaj} * (Wide{2} * (min_clip.hi - min0) + 1), lo, hi);
    if (lo > hi) return;
    t_lo = static_cast<i64>(lo);
    t_hi = static_cast<i64>(hi);
  }

  // The minor coordinate as min0 + q with the remainder r of the rounding
  // fraction, 0 <= r < 2 dmaj; each major step adds 2 dmin to r.
  const i64 denom = 2 * dmaj;
  i64 q = 0;
  i64 r = dmaj;
  if (t_lo != 0) {
    const Wide num = Wide{2} * dmin * t_lo + dmaj;
    const Wide wq = floor_div_wide(num, denom);
    q = static_cast<i64>(wq);
    r = static_cast<i64>(num - wq * denom);
  }

  const i64 width = screen.width;
  const i64 x = x_major ? maj0 + t_lo : min0 + q;
  const i64 y = x_major ? min0 + q : maj0 + t_lo;
  walk(screen.pixels.data(), y * width + x, t_hi - t_lo + 1, x_major ? 1 : width,
       x_major ? width : 1, r, denom, 2 * dmin, colour);
}

// A line as it is traced: from its end with the smaller major coordinate,
// whichever way it is given, so that A to B and B to A draw the same pixels.
struct Traced {
  i64 ax, ay;  // the starting end
  i64 dx, dy;  // to the other end; the major one is not negative
  bool x_major;  // |dx| >= |dy|, a single point included
};

Traced traced(i64 ax, i64 ay, i64 bx, i64 by) {
  i64 dx = bx - ax;
  i64 dy = by - ay;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  if (x_major ? dx < 0 : dy < 0)
    return {bx, by, -dx, -dy, x_major};
  return {ax, ay, dx, dy, x_major};
}

// A line with both ends in the viewport, as trace() draws it with nothing
// to cut: the common case of an outline, kept free of the clipping work.
void line_inside(Screen& screen, i64 ax, i64 ay, i64 bx, i64 by, uint8_t colour) {
  const auto [x, y, dx, dy, x_major] = traced(ax, ay, bx, by);
  const i64 width = screen.width;
  const i64 at = y * width + x;
  uint8_t* const pixels = screen.pixels.data();
  if (dx == 0) {  // vertical, or a single point
    for (i64 k = 0; k <= dy; ++k) pixels[at + k * width] = colour;
  } else if (x_major) {
    walk(pixels, at, dx + 1, 1, width, dx, 2 * dx, 2 * dy, colour);
  } else {
    walk(pixels, at, dy + 1, width, 1, dy, 2 * dy, 2 * dx, colour);
  }
}

// A polygon edge that crosses at least one scanline of the viewport, oriented
// downward, in coordinates relative to the viewport's top left; coming from
// 16-bit points, every field fits in 32 bits. At the scanline being drawn the
// crossing is x + rem / dy exactly, with 0 <= rem < dy; going one scanline
// down adds step_x + step_rem / dy.
struct Edge {
  int32_t first;  // first and last scanline it crosses, within the viewport
  int32_t last;
  int32_t x;
  int32_t rem;
  int32_t dy;
  int32_t step_x;
  int32_t step_rem;
  int32_t cross;  // ceil(x + rem / dy): where its pixels start or stop
};

// Working space of the fill, kept between calls so that drawing many polygons
// does not allocate each time. Its size follows the largest polygon and the
// tallest viewport seen.
struct FillScratch {
  std::vector<Edge> edges;
  std::vector<Edge> by_row;
  std::vector<Edge> active[2];
  std::vector<uint32_t> row_start;
  std::vector<uint8_t> left_toggle;
};

// Stand-ins for crossings wholly left and wholly right of the viewport: any
// values beyond the 16-bit range on each side sort the same way.
constexpr int32_t kFarLeft = -(1 << 20);
constexpr int32_t kFarRight = 1 << 20;

// Pixels [from, to) of scanline y, screen coordinates, in the fill pattern.
void fill_span(uint8_t* row, i64 y, i64 from, i64 to, const FillStyle& style) {
  const uint8_t bits = style.pattern[y & 7];
  if (bits == 0xFF || bits == 0x00) {
    std::memset(row + from, bits ? style.fill_colour : style.back_colour,
                static_cast<size_t>(to - from));
    return;
  }
  uint8_t colours[8];
  for (int i = 0; i < 8; ++i) colours[i] = style.colour_at(i, y);
  for (i64 x = from; x < to; ++x) row[x] = colours[x & 7];
}

// Orders the n active edges by crossing, in place or into spare, and returns
// where they now are. The first `kept` come from the scanline above, where
// they were in order; the edges of a row profile never cross one another, so
// they mostly still are, and an insertion sort puts them right in linear
// time. A tangle of crossing edges, which would make it slow, hands over to a
// full sort instead. Edges starting at this scanline are sorted apart and
// merged in.
Edge* put_in_order(Edge* active, size_t kept, size_t n, Edge* spare) {
  const auto before = [](const Edge& a, const Edge& b) { return a.cross < b.cross; };
  const size_t limit = 4 * kept + 16;
  size_t moves = 0;
  for (size_t i = 1; i < kept; ++i) {
    const Edge e = active[i];
    size_t j = i;
    for (; j > 0 && e.cross < active[j - 1].cross; --j) active[j] = active[j - 1];
    active[j] = e;
    moves += i - j;
    if (moves > limit) {
      std::sort(active, active + kept, before);
      break;
    }
  }
  if (kept == n) return active;
  std::sort(active + kept, active + n, before);
  if (kept == 0 || active[kept - 1].cross <= active[kept].cross) return active;
  std::merge(active, active + kept, active + kept, active + n, spare, before);
  return spare;
}

// The smallest box around the points, relative to the viewport's top left.
struct Bounds {
  int32_t min_x;
  int32_t max_x;
  int32_t min_y;
  int32_t max_y;
};

Bounds bounds_of(size_t n, const int16_t* points) {
  Bounds b{points[0], points[0], points[1], points[1]};
  for (size_t i = 1; i < n; ++i) {
    b.min_x = std::min<int32_t>(b.min_x, points[2 * i]);
    b.max_x = std::max<int32_t>(b.max_x, points[2 * i]);
    b.min_y = std::min<int32_t>(b.min_y, points[2 * i + 1]);
    b.max_y = std::max<int32_t>(b.max_y, points[2 * i + 1]);
  }
  return b;
}

// The edge from (xa, ya) down to (xb, yb), ya < yb, as it stands at
// scanline `first`, walked to scanline `last`.
Edge edge_from(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t first, int32_t last) {
  const int32_t dx = xb - xa;
  const int32_t dy = yb - ya;
  Edge e{first, last, xa, 0, dy, 0, 0, 0};
  if (first > ya) {
    const i64 num = i64{first - ya} * dx;
    const i64 q = floor_div(num, dy);
    e.x = static_cast<int32_t>(xa + q);
    e.rem = static_cast<int32_t>(num - q * dy);
  }
  if (last > first) {
    e.step_x = dx / dy - (dx % dy < 0);  // floor, as dy > 0
    e.step_rem = dx - e.step_x * dy;
  }
  return e;
}

// The polygon's edges that cross scanlines row_lo to row_hi within the
// viewport's `columns`, into s.edges; those wholly left of it only toggle
// s.left_toggle where they start and end. Returns how many.
size_t gather_edges(FillScratch& s, size_t n, const int16_t* points, int32_t row_lo,
                    int32_t row_hi, i64 columns) {
  s.edges.resize(n);
  s.left_toggle.assign(static_cast<size_t>(row_hi - row_lo) + 2, 0);
  size_t edges = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + 1 == n ? 0 : i + 1;
    int32_t xa = points[2 * i], ya = points[2 * i + 1];
    int32_t xb = points[2 * j], yb = points[2 * j + 1];
    if (ya == yb) continue;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    const int32_t first = std::max(ya, row_lo);
    const int32_t last = std::min(yb - 1, row_hi);
    if (first > last) continue;
    if (std::max(xa, xb) <= 0) {
      s.left_toggle[static_cast<size_t>(first - row_lo)] ^= 1;
      s.left_toggle[static_cast<size_t>(last + 1 - row_lo)] ^= 1;
      continue;
    }
    if (std::min(xa, xb) >= columns) continue;
    s.edges[edges++] = edge_from(xa, ya, xb, yb, first, last);
  }
  return edges;
}

// The edge table: the first `edges` of s.edges bucketed by their first
// scanline into s.by_row, and room for the active edges.
void bucket_edges(FillScratch& s, size_t edges, int32_t row_lo, size_t rows) {
  s.row_start.assign(rows + 1, 0);
  for (size_t i = 0; i < edges; ++i)
    ++s.row_start[static_cast<size_t>(s.edges[i].first - row_lo) + 1];
  for (size_t r = 0; r < rows; ++r) s.row_start[r + 1] += s.row_start[r];
  s.by_row.resize(edges);
  for (size_t i = 0; i < edges; ++i)
    s.by_row[s.row_start[static_cast<size_t>(s.edges[i].first - row_lo)]++] = s.edges[i];
  s.active[0].resize(edges);
  s.active[1].resize(edges);
}

int32_t crossing(const Edge& e) { return e.x + (e.rem != 0); }

// Scanline y of the viewport filled between the ordered crossings, which
// pair up after a stand-in for an odd number of them left of the viewport,
// and before one for a missing partner right of it.
void fill_crossings(Screen& screen, const Viewport& clip, i64 columns, int32_t y,
                    const Edge* active, size_t count, bool left_odd, const FillStyle& style) {
  const i64 screen_y = i64{clip.top} + y;
  uint8_t* const row = screen.pixels.data() + screen_y * screen.width;
  const auto span = [&](i64 c1, i64 c2) {
    const i64 from = std::clamp<i64>(c1, 0, columns);
    const i64 to = std::clamp<i64>(c2, 0, columns);
    if (from < to) fill_span(row, screen_y, clip.left + from, clip.left + to, style);
  };
  size_t k = 0;
  if (left_odd) {
    span(kFarLeft, count > 0 ? active[0].cross : kFarRight);
    k = 1;
  }
  for (; k + 1 < count; k += 2) span(active[k].cross, active[k + 1].cross);
  if (k < count) span(active[k].cross, kFarRight);
}

// The active edges walked on from scanline y to the next, keeping their
// order; those that end at y dropped. Returns how many are left.
size_t step_edges(Edge* active, size_t count, int32_t y) {
  size_t still = 0;
  for (size_t e = 0; e < count; ++e) {
    Edge& edge = active[e];
    if (edge.last == y) continue;
    const int32_t t = edge.rem + edge.step_rem - edge.dy;  // by selection, as in walk()
    const bool carry = t >= 0;
    edge.rem = carry ? t : t + edge.dy;
    edge.x += edge.step_x + carry;
    edge.cross = crossing(edge);
    if (still != e) active[still] = edge;
    ++still;
  }
  return still;
}

// The interior by the even-odd rule. An edge crosses scanline Y when
// min(ya, yb) <= Y < max(ya, yb), at the exact point on its line; the sorted
// crossings pair up, and a pair c1 <= c2 covers the X with c1 <= X < c2, that
// is X from ceil(c1) to ceil(c2) - 1. Only the ceilings matter, and a pair's
// pixels in the viewport stay the same when its ceilings are clamped to the
// viewport's columns. So edges wholly left of the viewport count only by the
// parity of how many cross each scanline, and edges wholly right of it are
// dropped: every scanline crosses an even number of edges, so when an odd
// number is left the missing crossing lies right of the viewport.
void fill_interior(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                   const Bounds& bounds, const FillStyle& style) {
  if (clip.right < clip.left || clip.bottom < clip.top) return;
  const i64 columns = i64{clip.right} - clip.left + 1;
  const i64 clip_rows = i64{clip.bottom} - clip.top + 1;
  // A polygon of no width, or wholly beside the viewport, fills no pixel of it.
  if (bounds.min_x == bounds.max_x || bounds.max_x <= 0 || bounds.min_x >= columns) return;
  // Scanlines row_lo to row_hi relative to the viewport's top.
  const int32_t row_lo = std::max(0, bounds.min_y);
  const int32_t row_hi = static_cast<int32_t>(std::min<i64>(clip_rows - 1, bounds.max_y - 1));
  if (row_lo > row_hi) return;

  FillScratch& s = ThreadScratch<FillScratch>::get();
  const size_t edges = gather_edges(s, n, points, row_lo, row_hi, columns);
  bucket_edges(s, edges, row_lo, static_cast<size_t>(row_hi - row_lo + 1));
  Edge* active = s.active[0].data();
  Edge* spare = s.active[1].data();
  size_t count = 0, next = 0;
  uint8_t left_odd = 0;
  for (int32_t y = row_lo; y <= row_hi; ++y) {
    left_odd ^= s.left_toggle[static_cast<size_t>(y - row_lo)];
    const size_t kept = count;
    for (; next < edges && s.by_row[next].first == y; ++next) {
      active[count] = s.by_row[next];
      active[count].cross = crossing(active[count]);
      ++count;
    }
    if (count == 0 && !left_odd) continue;
    if (put_in_order(active, kept, count, spare) == spare) std::swap(active, spare);
    fill_crossings(screen, clip, columns, y, active, count, left_odd, style);
    count = step_edges(active, count, y);
  }
}

// draw_line on 64-bit coordinates. Vertical and horizontal lines, most of a
// row profile's outline, go straight to their clipped run of pixels.
void line(Screen& screen, const Viewport& clip, i64 ax, i64 ay, i64 bx, i64 by, uint8_t colour) {
  if (clip.right < clip.left || clip.bottom < clip.top) return;
  if (std::max(ax, bx) < clip.left || std::min(ax, bx) > clip.right ||
      std::max(ay, by) < clip.top || std::min(ay, by) > clip.bottom)
    return;
  const i64 width = screen.width;
  if (ax == bx) {  // a vertical line or a single point, its x in the viewport
    const i64 y_lo = std::max<i64>(std::min(ay, by), clip.top);
    const i64 y_hi = std::min<i64>(std::max(ay, by), clip.bottom);
    uint8_t* const pixels = screen.pixels.data();
    for (i64 at = y_lo * width + ax, end = y_hi * width + ax; at <= end; at += width)
      pixels[at] = colour;
    return;
  }
  if (ay == by) {  // a horizontal line, its y in the viewport
    const i64 x_lo = std::max<i64>(std::min(ax, bx), clip.left);
    const i64 x_hi = std::min<i64>(std::max(ax, bx), clip.right);
    std::memset(screen.pixels.data() + ay * width + x_lo, colour,
                static_cast<size_t>(x_hi - x_lo + 1));
    return;
  }
  const Span xs{clip.left, clip.right};
  const Span ys{clip.top, clip.bottom};
  const Traced t = traced(ax, ay, bx, by);
  if (t.x_major)
    trace(screen, t.ax, t.ay, t.dx, t.dy, xs, ys, true, colour);
  else
    trace(screen, t.ay, t.ax, t.dy, t.dx, ys, xs, false, colour);
}

}  // namespace

void draw_line(Screen& screen, const Viewport& clip, int x0, int y0, int x1, int y1,
               uint8_t colour) {
  line(screen, clip, x0, y0, x1, y1, colour);
}

void fill_polygon(Screen& screen, const Viewport& clip, size_t n, const int16_t* points,
                  const FillStyle& style, uint8_t outline_colour) {
  if (n == 0) return;
  if (is_row_profile(n, points))
    fill_row_profile(screen, clip, n, points, style);
  else
    fill_interior(screen, clip, n, points, bounds_of(n, points), style);

  // The outline, point to point and back to the first. Consecutive edges on
  // one vertical cover together the pixels from the lowest to the highest of
  // their points, so such a run is drawn as one line: a row profile of many
  // columns a pixel apart, or of no width at all, is mostly such runs.
  const i64 left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;
  auto inside = [&](i64 x, i64 y) { return x >= left && x <= right && y >= top && y <= bottom; };
  i64 ax = left + points[0], ay = top + points[1];
  for (size_t i = 1; i <= n; ++i) {
    const int16_t* const b = points + (i < n ? 2 * i : 0);
    const i64 bx = left + b[0];
    i64 by = top + b[1];
    if (bx == ax) {
      i64 lo = std::min(ay, by), hi = std::max(ay, by);
      for (; i < n && left + points[i + 1 < n ? 2 * (i + 1) : 0] == ax; ++i) {
        by = top + points[i + 1 < n ? 2 * (i + 1) + 1 : 1];
        lo = std::min(lo, by);
        hi = std::max(hi, by);
      }
      line(screen, clip, ax, lo, ax, hi, outline_colour);
    } else if (inside(ax, ay) && inside(bx, by)) {
      line_inside(screen, ax, ay, bx, by, outline_colour);
    } else {
      line(screen, clip, ax, ay, bx, by, outline_colour);
    }
    ax = bx;
    ay = by;
  }
}

// Handing out the mask's outline pixels, nearest polygon first.
//
// A pixel of the mask is 1 where the operation in front of it is a fill
// whose outline covers it. Walking polygons from the last drawn to the
// first, a polygon whose edge meets such a pixel, within its viewport, is
// that operation: it covers the pixel, so the one in front is this polygon
// or a nearer one, and a nearer one has taken its pixels already. The
// polygon takes the pixel, and once the polygon is done no farther one can.
//
// Within a polygon, two consecutive edges share the pixels of their common
// vertex's column (one pixel, or the runs of two steep edges), which both
// pieces pass through; any other pixel an edge meets again, as an outline
// that folds back on itself does, is already drawn and not taken twice.
#include "visible_outline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "base/cores.h"
#include "base/parts.h"
#include "graphics/raster/line_columns.h"

namespace {

// A mask pixel's state while a polygon is walked.
enum : uint8_t {
  kHidden = 0,
  kFree = 1,      // an outline pixel not yet taken
  kFirstEdge = 2, // taken by the polygon's first edge
  kLastEdge = 3,  // taken by the edge before the one walked
  kThisEdge = 4,  // taken by the edge walked
  kTaken = 5,     // taken by an earlier edge of the polygon
};

constexpr int kStrip = 256;  // columns walked together
// Edges whose box is looked at together, before any of them is walked: in
// a picture of many rows most of a row is hidden.
constexpr size_t kEdgesLookedAt = 16;
// Points of the record a thread looks over at the least, for each fill's
// columns, before the walks.
constexpr size_t kPointsLookedAtAPart = size_t{1} << 16;

struct Point {
  int64_t x, y;
};

// Of each pixel of the mask, whether it is anything but hidden: a strip's
// rows after one another, kWords words a row, so that the bits one walk
// looks at lie together, and apart from any other's.
struct LiveBits {
  static constexpr size_t kWords = kStrip / 64;
  size_t height;
  std::vector<uint64_t> bits;
  // The word of pixel (x, y), and its bit.
  size_t word(int64_t x, int64_t y) const {
    return (static_cast<size_t>(x / kStrip) * height + static_cast<size_t>(y)) * kWords +
           static_cast<size_t>(x % kStrip / 64);
  }
  static int bit(int64_t x) { return static_cast<int>(x % 64); }
};

// Of the 8 bytes at p, which are not 0, the first's in bit 0.
uint64_t not_hidden_eight(const uint8_t* p) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 0; i < 8; ++i) v |= uint64_t{p[i]} << (8 * i);
  }
  v |= v >> 4;
  v |= v >> 2;
  v |= v >> 1;
  // Each byte's bit 0 to a place of its own in the top byte: the products'
  // bits never meet, so nothing carries.
  return ((v & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
}

class PolygonWalk {
 public:
  // Walks only the columns from first to last of the mask, which no other
  // walk at the same time touches, first a multiple of 64; `live` is
  // live_bits' of the mask, its words of those columns for this walk
  // alone.
  PolygonWalk(Screen& mask, LiveBits& live, int first, int last)
      : mask_(mask), first_(first), last_(last), live_(live) {}

  // Adds the visible outline of the step's polygon to `out`.
  // The edges of the ranges [from, to) in `skips`, where the caller knows
  // them to miss the columns walked, are passed over as edges that show
  // nothing.
  void walk(const DrawnStep& step, std::span<const int16_t> points, std::span<const float> offsets,
            Polylines& out, std::span<const std::pair<size_t, size_t>> skips = {}) {
    out_ = &out;
    const size_t n = step.n;
    if (n == 0) return;
    const Viewport& v = step.viewport;
    left_ = std::max({v.left, 0, first_});
    top_ = std::max(v.top, 0);
    right_ = std::min({v.right, mask_.width - 1, last_});
    bottom_ = std::min(v.bottom, mask_.height - 1);
    const auto at = [&](size_t i) {
      const size_t k = i == n ? 0 : i;  // i is at most n
      return Point{int64_t{v.left} + points[2 * k], int64_t{v.top} + points[2 * k + 1]};
    };
    first_line_ = out_->size();
    first_from_vertex_ = false;
    open_ = false;
    const auto exact = [&](size_t i, Point p) {
      const double x = static_cast<double>(p.x), y = static_cast<double>(p.y);
      if (offsets.empty()) return std::pair<double, double>(x, y);
      const size_t k = i == n ? 0 : i;
      return std::pair<double, double>(x + double{offsets[2 * k]}, y + double{offsets[2 * k + 1]});
    };
    size_t skip = 0;
    size_t looked_to = 0;  // the edges before it are walked one by one
    for (size_t i = 0; i < n; ++i) {
      while (skip < skips.size() && skips[skip].second <= i) ++skip;
      const size_t next_skip = skip < skips.size() ? skips[skip].first : n;
      size_t pass_to = next_skip == i ? skips[skip].second : i;
      // The next few edges at once, where their box shows nothing.
      if (pass_to == i && i >= looked_to) {
        const size_t end = std::min({i + kEdgesLookedAt, n, next_skip});
        Point a = at(i);
        int64_t x0 = a.x, x1 = a.x, y0 = a.y, y1 = a.y;
        for (size_t k = i + 1; k <= end; ++k) {
          a = at(k);
          x0 = std::min(x0, a.x);
          x1 = std::max(x1, a.x);
          y0 = std::min(y0, a.y);
          y1 = std::max(y1, a.y);
        }
        if (end > i + 1 && box_hidden(x0, x1, y0, y1)) pass_to = end;
        looked_to = end;
      }
      if (pass_to > i) {
        // As the edges walked would leave it: nothing open, nothing shared.
        for (size_t p : before_)
          if (mask_.pixels[p] == kLastEdge) mask_.pixels[p] = kTaken;
        before_.clear();
        open_ = false;
        i = pass_to - 1;
        continue;
      }
      edge_ = i;
      last_edge_ = i + 1 == n && n > 1;
      const Point a = at(i), b = at(i + 1);
      if (all_hidden(a, b)) {
        open_ = false;  // as the walk of its pixels would leave it, every one hidden
      } else {
        std::tie(from_x_, from_y_) = exact(i, a);
        std::tie(to_x_, to_y_) = exact(i + 1, b);
        walk_edge(a, b);
      }
      // The pixels of the edge before are no longer shared.
      for (size_t p : before_)
        if (mask_.pixels[p] == kLastEdge) mask_.pixels[p] = kTaken;
      for (size_t p : this_)
        if (mask_.pixels[p] == kThisEdge) mask_.pixels[p] = kLastEdge;
      before_.swap(this_);
      this_.clear();
    }
    if (open_ && first_from_vertex_ && out_->size() >= first_line_ + 2) join_around();
    for (size_t p : taken_) {
      mask_.pixels[p] = kHidden;
      const size_t w = static_cast<size_t>(mask_.width), x = p % w;
      live_.bits[live_.word(static_cast<int64_t>(x), static_cast<int64_t>(p / w))] &=
          ~(uint64_t{1} << LiveBits::bit(static_cast<int64_t>(x)));
    }
    taken_.clear();
    before_.clear();
  }

 private:
  enum class Shows { kNo, kShared, kFresh };
  // Whether the pixel shows for the edge walked: taken by it now, or shared
  // with the edge it meets at a vertex.
  Shows visible(int64_t x, int64_t y, Point a, Point b) {
    if (x < left_ || x > right_ || y < top_ || y > bottom_) return Shows::kNo;
    // Most pixels an edge meets are hidden: told by the strip's bits, which
    // lie closer together than the mask's bytes.
    if (!(live_.bits[live_.word(x, y)] >> LiveBits::bit(x) & 1))
      return Shows::kNo;
    const size_t p = static_cast<size_t>(y) * static_cast<size_t>(mask_.width) +
                     static_cast<size_t>(x);
    uint8_t& state = mask_.pixels[p];
    if (state == kFree) {
      state = edge_ == 0 ? kFirstEdge : kThisEdge;
      taken_.push_back(p);
      if (edge_ != 0) this_.push_back(p);
      return Shows::kFresh;
    }
    // A vertical edge shares only its vertex.
    const auto in_column_of = [&](Point c) { return x == c.x && (a.x != b.x || y == c.y); };
    if ((edge_ > 0 && state == (edge_ == 1 ? kFirstEdge : kLastEdge) && in_column_of(a)) ||
        (last_edge_ && state == kFirstEdge && in_column_of(b)))
      return Shows::kShared;
    return Shows::kNo;
  }

  // Whether every pixel of the edge from a to b that the walk looks at is
  // hidden: none of the box they lie in is anything else. An edge deep in
  // the picture costs a look at a word or two of its rows, not a look at
  // each of its pixels.
  bool all_hidden(Point a, Point b) const {
    return box_hidden(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
  }
  // Whether every pixel of the box from (xlo, ylo) to (xhi, yhi) that the
  // walk looks at is hidden.
  bool box_hidden(int64_t xlo, int64_t xhi, int64_t ylo, int64_t yhi) const {
    const int64_t x0 = std::max<int64_t>(xlo, left_), x1 = std::min<int64_t>(xhi, right_);
    const int64_t y0 = std::max<int64_t>(ylo, top_), y1 = std::min<int64_t>(yhi, bottom_);
    if (x0 > x1 || y0 > y1) return true;
    // Within the strip: x0 and x1 lie in the same one.
    const size_t w0 = static_cast<size_t>(x0 % kStrip / 64), w1 = static_cast<size_t>(x1 % kStrip / 64);
    const uint64_t first_bits = ~uint64_t{0} << LiveBits::bit(x0);
    const uint64_t last_bits = ~uint64_t{0} >> (63 - LiveBits::bit(x1));
    for (int64_t y = y0; y <= y1; ++y) {
      const uint64_t* bits = live_.bits.data() + live_.word(x0, y) - w0;
      for (size_t w = w0; w <= w1; ++w) {
        uint64_t in = bits[w];
        if (w == w0) in &= first_bits;
        if (w == w1) in &= last_bits;
        if (in != 0) return false;
      }
    }
    return true;
  }

  void walk_edge(Point a, Point b) {
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const int64_t d = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t sx = dx < 0 ? -1 : 1;
    int64_t k = -1, m = -1;  // the visible stretch being gathered
    bool fresh = false;      // whether it takes any pixel: shared ones alone are drawn already
    const auto end_stretch = [&] {
      if (fresh)
        piece(a, b, d, k, m);
      else
        open_ = false;
      k = -1;
      fresh = false;
    };
    // Only the columns walked: the others' pixels are for other walks, and
    // hidden here.
    const int64_t from_x = sx > 0 ? std::max<int64_t>(a.x, left_) : std::min<int64_t>(a.x, right_);
    const int64_t to_x = sx > 0 ? std::min<int64_t>(b.x, right_) : std::max<int64_t>(b.x, left_);
    if (sx > 0 ? from_x > to_x : from_x < to_x) {
      open_ = false;
      return;
    }
    const LineColumns line(a.x, a.y, b.x, b.y);
    for (int64_t x = from_x;; x += sx) {
      const ScanRun run = line.at(x);
      const bool down = dy >= 0;
      for (int64_t y = down ? run.lo : run.hi; down ? y <= run.hi : y >= run.lo;
           y += down ? 1 : -1) {
        const int64_t t = x_major ? std::llabs(x - a.x) : std::llabs(y - a.y);
        const Shows shows = visible(x, y, a, b);
        if (shows != Shows::kNo) {
          if (k < 0) k = t;
          m = t;
          fresh = fresh || shows == Shows::kFresh;
        } else if (k >= 0) {
          end_stretch();
        }
      }
      if (x == to_x) break;
    }
    // The last pixel hidden, the next edge can not carry the polyline on.
    if (k >= 0)
      end_stretch();
    else
      open_ = false;
  }

  // The piece of edge a b from t = k - 1/2 to m + 1/2, kept within the
  // edge; laid on the edge between its exact ends, at the same share of it.
  void piece(Point, Point, int64_t d, int64_t k, int64_t m) {
    const auto real = [](int64_t v) { return static_cast<double>(v); };
    const auto along = [&](double t) {
      const double f = d == 0 ? 0.0 : t / real(d);
      return std::pair<float, float>(static_cast<float>(from_x_ + (to_x_ - from_x_) * f),
                                     static_cast<float>(from_y_ + (to_y_ - from_y_) * f));
    };
    const auto [x1, y1] = along(m == d ? real(d) : real(m) + 0.5);
    if (k == 0 && open_) {
      out_->xy.insert(out_->xy.end(), {x1, y1});
      ++out_->ends.back();
    } else {
      const auto [x0, y0] = along(k == 0 ? 0.0 : real(k) - 0.5);
      out_->xy.insert(out_->xy.end(), {x0, y0, x1, y1});
      out_->ends.push_back(static_cast<uint32_t>(out_->xy.size() / 2));
      if (edge_ == 0 && k == 0) first_from_vertex_ = true;
    }
    open_ = m == d;
  }

  // The polygon's last polyline ends at its first point, where its first
  // polyline starts: the two are one, the first carried on after the last.
  void join_around() {
    const size_t from = out_->begin_of(first_line_), to = out_->ends[first_line_];
    const size_t moved = to - from;
    std::rotate(out_->xy.begin() + 2 * static_cast<ptrdiff_t>(from),
                out_->xy.begin() + 2 * static_cast<ptrdiff_t>(to), out_->xy.end());
    // The moved polyline's first point is the last one's end.
    out_->xy.erase(out_->xy.end() - 2 * static_cast<ptrdiff_t>(moved),
                  out_->xy.end() - 2 * static_cast<ptrdiff_t>(moved) + 2);
    out_->ends.erase(out_->ends.begin() + static_cast<ptrdiff_t>(first_line_));
    for (size_t line = first_line_; line < out_->ends.size(); ++line)
      out_->ends[line] -= static_cast<uint32_t>(moved);
    out_->ends.back() = static_cast<uint32_t>(out_->xy.size() / 2);
  }

  Screen& mask_;
  const int first_, last_;
  Polylines* out_ = nullptr;
  int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;
  size_t edge_ = 0;
  double from_x_ = 0, from_y_ = 0, to_x_ = 0, to_y_ = 0;  // the edge walked, its exact ends
  bool last_edge_ = false;
  size_t first_line_ = 0;
  bool first_from_vertex_ = false;  // the first polyline starts at the first point
  bool open_ = false;               // the last polyline ends at the vertex reached
  std::vector<size_t> taken_, before_, this_;
  LiveBits& live_;
};

// For a row profile (its vertices 1 to n - 2 left to right, relative to
// the viewport's left): the edges between those vertices that lie wholly
// left of the columns first to last, and those wholly right of them, as
// ranges [from, to) in order, which a walk of those columns passes over;
// none for any other polygon. A row's edges beyond its part in the strip
// are most of its edges there.
std::array<std::pair<size_t, size_t>, 2> edges_missing(const DrawnStep& step,
                                                       std::span<const int16_t> points,
                                                       bool monotone, int first, int last) {
  std::array<std::pair<size_t, size_t>, 2> skips{};
  if (!monotone) return skips;
  const size_t n = step.n;
  const auto x = [&](size_t i) { return int64_t{step.viewport.left} + points[2 * i]; };
  // The first vertex of 1 to n - 2 for which `beyond` holds, n - 2 if none.
  const auto first_where = [&](auto beyond) {
    size_t lo = 1, hi = n - 2;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (beyond(x(mid))) hi = mid; else lo = mid + 1;
    }
    return lo;
  };
  // Edge i runs from vertex i to vertex i + 1: it ends left of the strip
  // when vertex i + 1 does, and starts right of it when vertex i does.
  const size_t reaching = first_where([&](int64_t v) { return v >= first; });
  if (reaching > 2) skips[0] = {1, reaching - 1};
  const size_t past = first_where([&](int64_t v) { return v > last; });
  if (past < n - 2) skips[1] = {past, n - 2};
  return skips;
}

// The mask's LiveBits, a band of rows on each of several threads.
LiveBits live_bits(const Screen& mask) {
  const size_t w = static_cast<size_t>(std::max(mask.width, 0));
  const int height = std::max(mask.height, 0);
  LiveBits live{static_cast<size_t>(height), {}};
  const size_t strips = (w + kStrip - 1) / kStrip;
  live.bits.assign(strips * LiveBits::kWords * live.height, 0);
  const int bands = std::max(1, std::min(static_cast<int>(usable_cores()), height / 256));
  run_in_parts(static_cast<unsigned>(bands), [&](unsigned band) {
    const int from = static_cast<int>(int64_t{height} * band / bands);
    const int to = static_cast<int>(int64_t{height} * (band + 1) / bands);
    for (int y = from; y < to; ++y) {
      const uint8_t* row = mask.pixels.data() + static_cast<size_t>(y) * w;
      const auto bits = [&](size_t x) -> uint64_t& {
        return live.bits[live.word(static_cast<int64_t>(x), y)];
      };
      size_t x = 0;
      for (; x + 8 <= w; x += 8) bits(x) |= not_hidden_eight(row + x) << (x % 64);
      for (; x < w; ++x)
        if (row[x] != kHidden) bits(x) |= uint64_t{1} << (x % 64);
    }
  });
  return live;
}

}  // namespace

std::vector<Polylines> visible_outlines(const DrawingRecord& record, Screen& mask) {
  const std::span<const DrawnStep> steps = record.steps();
  // The columns in strips, each walked on its own, several at a time: a
  // strip's pixels are handed out within it alone. The strips are the same
  // however many threads walk them, so the file is too.
  const size_t strips = static_cast<size_t>(std::max(1, (mask.width + kStrip - 1) / kStrip));
  // Each strip's pieces of every fill, made by the thread that walks it.
  std::vector<std::vector<Polylines>> pieces(strips);
  // Each fill's columns, so that a strip passes over the fills that miss it;
  // and whether it is a row profile, its vertices left to right: every
  // point of the record looked at, the fills shared out among the threads.
  std::vector<std::pair<int64_t, int64_t>> across(steps.size(), {0, -1});
  std::vector<char> monotone(steps.size(), 0);  // a byte a fill, each written by one thread
  size_t all_points = 0;
  for (const DrawnStep& step : steps) all_points += step.n;
  const size_t most_lookers = std::min<size_t>(usable_cores(), std::max<size_t>(steps.size(), 1));
  const unsigned lookers = static_cast<unsigned>(
      std::clamp<size_t>(all_points / kPointsLookedAtAPart, 1, most_lookers));
  run_in_parts(lookers, [&](unsigned part) {
    for (size_t s = steps.size() * part / lookers; s < steps.size() * (part + 1) / lookers; ++s) {
      if (steps[s].kind != DrawnStep::Kind::kFill || steps[s].n == 0) continue;
      const std::span<const int16_t> p = record.points(steps[s]);
      int16_t lo = p[0], hi = p[0];
      bool rising = steps[s].n >= 4;
      for (size_t i = 2; i < p.size(); i += 2) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
        if (i >= 4 && i + 2 < p.size()) rising = rising && p[i] >= p[i - 2];
      }
      monotone[s] = rising;
      across[s] = {int64_t{steps[s].viewport.left} + lo, int64_t{steps[s].viewport.left} + hi};
    }
  });
  LiveBits live = live_bits(mask);
  // The strips taken heaviest first, each thread the next when done with
  // one, so that a heavy strip is not the last begun: a strip's work is
  // about its fills' edges in it, each fill's spread evenly over its
  // columns.
  std::vector<double> weight(strips, 0.0);
  for (size_t s = 0; s < steps.size(); ++s) {
    if (across[s].first > across[s].second) continue;
    const double per_column =
        static_cast<double>(steps[s].n) / static_cast<double>(across[s].second - across[s].first + 1);
    for (int64_t x = std::max<int64_t>(across[s].first, 0) / kStrip;
         x < static_cast<int64_t>(strips) && x * kStrip <= across[s].second; ++x) {
      const int64_t from = std::max<int64_t>(across[s].first, x * kStrip);
      const int64_t to = std::min<int64_t>(across[s].second, x * kStrip + kStrip - 1);
      weight[static_cast<size_t>(x)] += per_column * static_cast<double>(to - from + 1);
    }
  }
  std::vector<size_t> order(strips);
  for (size_t k = 0; k < strips; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return weight[a] > weight[b]; });
  std::atomic<size_t> next{0};
  std::atomic<bool> short_of_memory{false};
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(usable_cores(), strips));
  run_in_parts(threads, [&](unsigned) {
    try {
      for (size_t taken; (taken = next.fetch_add(1)) < strips;) {
        const size_t strip = order[taken];
        pieces[strip].resize(steps.size());
        const int first = static_cast<int>(strip) * kStrip;
        PolygonWalk walk(mask, live, first, first + kStrip - 1);
        for (size_t s = steps.size(); s-- > 0;) {
          if (steps[s].kind != DrawnStep::Kind::kFill) continue;
          if (across[s].second < first || across[s].first > first + kStrip - 1) continue;
          const auto skips = edges_missing(steps[s], record.points(steps[s]), monotone[s], first,
                                           first + kStrip - 1);
          walk.walk(steps[s], record.points(steps[s]), record.offsets(steps[s]), pieces[strip][s],
                    skips);
        }
      }
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
      next = strips;
    }
  });
  if (short_of_memory)
    throw std::bad_alloc();
  if (strips == 1)
    return std::move(pieces[0]);
  // Each fill's pieces put together strip by strip, in order, the fills
  // shared out in runs among the threads: a fill's outline is its own.
  std::vector<Polylines> outlines(steps.size());
  constexpr size_t kFillsATake = 16;
  next = 0;
  run_in_parts(threads, [&](unsigned) {
    try {
      for (size_t first; (first = next.fetch_add(kFillsATake)) < steps.size();) {
        for (size_t s = first; s < std::min(first + kFillsATake, steps.size()); ++s) {
          Polylines& out = outlines[s];
          size_t points = 0, lines = 0;
          for (size_t strip = 0; strip < strips; ++strip) {
            points += pieces[strip][s].xy.size();
            lines += pieces[strip][s].ends.size();
          }
          out.xy.reserve(points);
          out.ends.reserve(lines);
          for (size_t strip = 0; strip < strips; ++strip) {
            Polylines& part = pieces[strip][s];
            const uint32_t base = static_cast<uint32_t>(out.points());
            out.xy.insert(out.xy.end(), part.xy.begin(), part.xy.end());
            for (uint32_t end : part.ends) out.ends.push_back(base + end);
            std::vector<float>().swap(part.xy);  // done with
            std::vector<uint32_t>().swap(part.ends);
          }
        }
      }
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
      next = steps.size();
    }
  });
  if (short_of_memory)
    throw std::bad_alloc();
  return outlines;
}

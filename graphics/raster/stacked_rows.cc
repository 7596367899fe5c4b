// Drawing held rows front to back, in bands of columns.
//
// Within a column the pixels of one row are: the run of its outline (the
// profile's edges there, which share their vertex pixels so that they join
// into one run, and at either end the vertical down to the baseline), the
// baseline's pixel, and the interior run (column_runs.h). Walking the rows
// from the last held to the first, each column paints what of those no
// nearer row has taken, the outline before the interior, as the outline is
// drawn over the fill.
//
// A band needs only the part of a profile over its columns: from the edge
// that reaches its first column to the point at or past its last. That part,
// closed down to the baseline, is a row profile of its own with the same
// interior runs in those columns, since a column's run depends only on the
// edge above it and the baseline.
#include "base/cores.h"
#include "base/huge_pages.h"
#include "base/parts.h"
#include "stacked_rows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "column_cover.h"
#include "column_runs.h"
#include "line_columns.h"
#include "profile_fill.h"
#include "raster.h"

namespace {

// Columns per band, one cache line of each screen row for a screen whose
// width is a multiple of it.
constexpr int32_t kBand = 64;

// Columns of rows a thread should have at least to be worth starting.
constexpr int64_t kWorkPerThread = int64_t{1} << 16;

// A column of a row costs front to back about what filling this many of
// its pixels costs in painter's order, 16 columns at a time, and a point
// of a polygon about this many pixels more: a stack that would cost less
// filled whole, row after row, on one thread, than front to back on the
// threads it would have, is filled whole.
constexpr int64_t kPixelsPerColumn = 512;
constexpr int64_t kPixelsPerPoint = 8;

}  // namespace

// A thread's working space for one band: the columns' covers, the outline's
// run in each, the interior runs, and the part of a profile over the band.
struct StackedRows::BandScratch {
  // Where the band is painted: pixel (x, y) at canvas[y * stride + x +
  // origin]. The band's own copy of its part of the screen, a line a
  // scanline, while it is painted: on a screen whose width is a multiple of
  // 4096 bytes, every scanline's line of a band falls in the same few sets
  // of the processor's caches, and a column painted on the screen itself
  // missed them at nearly every pixel.
  uint8_t* canvas;
  int64_t stride, origin;
  ColumnCover covers[kBand];
  int64_t outline_lo[kBand];
  int64_t outline_hi[kBand];
  int16_t top[kBand];
  int16_t bottom[kBand];
  int16_t part[2 * (kBand + 4)];
};

StackedRows::Survey StackedRows::survey(size_t n, const int16_t* points) {
  Survey s;
  if (n == 0) return s;
  const auto x = [points](size_t i) -> int32_t { return points[2 * i]; };
  const auto y = [points](size_t i) -> int32_t { return points[2 * i + 1]; };
  const PointsLook look = look_along(n, points);
  s.y_lo = std::min({y(0), y(n - 1), int32_t{look.y_lo}});
  s.y_hi = std::max({y(0), y(n - 1), int32_t{look.y_hi}});
  if (n >= 3) {
    s.y_lo = std::min(s.y_lo, y(n - 2));
    s.y_hi = std::max(s.y_hi, y(n - 2));
  }
  const bool profile = is_row_profile(n, points, look);
  const bool vertical = n == 1 || (n == 2 && x(0) == x(1)) ||
                        (n >= 3 && x(0) == x(1) && x(n - 1) == x(n - 2) && look.level);
  s.holds = vertical || profile;
  if (!s.holds) return s;
  // A profile that is not a row of no width has four points or more.
  s.shape = vertical ? Shape::kVertical : look.steady ? Shape::kEven : Shape::kPoints;
  s.step = s.shape == Shape::kEven ? x(2) - x(1) : 0;
  return s;
}

bool StackedRows::joins(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
                        size_t n) const {
  if (rows_.empty()) return true;
  const size_t bytes = held_bytes() + 2 * n * sizeof(int16_t) + sizeof(Row);
  return bytes <= kRoom && viewport.left == viewport_.left && viewport.top == viewport_.top &&
         viewport.right == viewport_.right && viewport.bottom == viewport_.bottom &&
         style == style_ && outline_colour == outline_;
}

size_t StackedRows::room_for(Shape shape, size_t n) {
  return shape == Shape::kEven ? n - 2 : shape == Shape::kPoints ? 2 * n : 0;
}

void StackedRows::reserve_for(size_t size) {
  // Past a megabyte, the whole room at once rather than growing by
  // doubling: each doubling held the old copy beside the new one, half
  // the room more at the peak of a large surface. Pages not written take
  // no memory; a small surface never asks for the room.
  // In huge pages where the system gives them: a large surface's rows
  // took thousands of page faults, on the one thread that holds them.
  const size_t had = data_.size();
  if (data_.capacity() < size && size * sizeof(int16_t) > (size_t{1} << 20)) {
    data_.reserve(std::max(size, kRoom / sizeof(int16_t)));
    ask_for_huge_pages(data_.data() + had, (data_.capacity() - had) * sizeof(int16_t));
  }
}

namespace {

// The heights of an evenly spaced profile's points 1 to n - 2, or all its
// points, as a row is kept.
void keep_points(StackedRows::Shape shape, size_t n, const int16_t* points, int16_t* out) {
  if (shape == StackedRows::Shape::kEven) {
    for (size_t i = 1; i + 1 < n; ++i) out[i - 1] = points[2 * i + 1];
  } else if (shape == StackedRows::Shape::kPoints) {
    std::copy(points, points + 2 * n, out);
  }
}

}  // namespace

bool StackedRows::push(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
                       size_t n, const int16_t* points, const Survey& survey) {
  Row row{data_.size(), static_cast<uint32_t>(n), survey.shape, points[1],
          std::min(points[0], points[2 * n - 2]), std::max(points[0], points[2 * n - 2]),
          survey.step, survey.y_lo, survey.y_hi};
  const size_t had = data_.size();
  try {
    if (unpacked_.size() < 2 * n) unpacked_.resize(2 * n);
    const size_t need = room_for(row.shape, n);
    reserve_for(had + need);
    data_.resize(had + need);
    keep_points(row.shape, n, points, data_.data() + had);
    rows_.push_back(row);
  } catch (const std::bad_alloc&) {
    data_.resize(had);
    return false;
  }
  if (rows_.size() == 1) {
    viewport_ = viewport;
    style_ = style;
    outline_ = outline_colour;
  }
  return true;
}

namespace {

// Polygons whose points a thread should have at least to be worth starting
// to lay them out and look at them: some hundred microseconds of work, a
// few times what waking a thread costs here. At four times as many the
// 1000 x 1000 grid's million points stayed on the caller's thread, 1.5 to
// 2.7 ms of its run; spread over all 15 cores they took longer than over
// the 7 they get now, the waking of the other 8 costing more than they did.
constexpr size_t kPointsPerThread = size_t{1} << 17;
// Polygons taken at once from those left.
constexpr size_t kPolygonsAtOnce = 4;
// Polygons laid out and looked at on the caller's thread before any other
// starts: where rows of other kinds come between, a run of a few held ones
// is not worth the threads.
constexpr size_t kFirstAlone = 8;
// Bytes of room a thread first touches at least, a few huge pages.
constexpr size_t kTouchedAPart = size_t{4} << 20;
// The smallest page there is.
constexpr size_t kPageBytes = 4096;

}  // namespace

size_t StackedRows::push_many(const Viewport& viewport, const FillStyle& style,
                              uint8_t outline_colour, size_t count, size_t n,
                              const LayOut& lay_out, unsigned threads) {
  // A row of no width with fewer points goes through push.
  if (count == 0 || n < 4) return 0;
  if (!rows_.empty() && !joins(viewport, style, outline_colour, n)) return 0;
  // What each polygon's look told, and the points a row is kept by.
  struct Laid {
    Survey survey;
    int16_t base;
    int16_t x_lo, x_hi;
    bool done = false;
  };
  const size_t had = data_.size();
  const size_t rows_had = rows_.size();
  std::vector<Laid> laid;
  std::vector<int16_t> points;
  size_t most = 0;
  size_t each = 0;
  Shape shape = Shape::kPoints;
  try {
    laid.resize(count);
    points.resize(2 * n);
    if (unpacked_.size() < 2 * n) unpacked_.resize(2 * n);
    // The first polygon tells the shape the others are taken to share: each
    // of them is then kept where it would be if all before it were the same.
    lay_out(0, points.data());
    const Survey first = survey(n, points.data());
    if (!first.holds) return 0;
    shape = first.shape;
    each = room_for(shape, n);
    // As many as joins() would let join, all kept so.
    for (most = 0; most < count; ++most) {
      const size_t rows = rows_had + most;
      const size_t bytes = (had + most * each) * sizeof(int16_t) + rows * sizeof(Row) +
                           2 * n * sizeof(int16_t) + sizeof(Row);
      if (rows > 0 && bytes > kRoom) break;
    }
    reserve_for(had + most * each);
    data_.resize(had + most * each);
    rows_.reserve(rows_had + most);
  } catch (const std::bad_alloc&) {
    data_.resize(had);
    return 0;
  }
  int16_t* const kept = data_.data() + had;
  // Polygon k laid out into `room`, looked at and kept, if it is the shape
  // of the first; false for the first that is not, or does not hold.
  const auto take = [&](size_t k, int16_t* room) {
    if (k > 0) lay_out(k, room);
    Laid& l = laid[k];
    l.survey = k > 0 ? survey(n, room) : survey(n, points.data());
    if (k == 0) room = points.data();
    l.base = room[1];
    l.x_lo = std::min(room[0], room[2 * n - 2]);
    l.x_hi = std::max(room[0], room[2 * n - 2]);
    l.done = true;
    if (!l.survey.holds || l.survey.shape != shape) return false;
    keep_points(shape, n, room, kept + k * each);
    return true;
  };
  // The first that fails: none after it is held, so no thread goes past.
  std::atomic<size_t> end{most};
  const auto stop_at = [&](size_t k) {
    for (size_t e = end.load(); k < e && !end.compare_exchange_weak(e, k);) {}
  };
  size_t k = 0;
  for (; k < std::min(most, kFirstAlone); ++k)
    if (!take(k, points.data())) {
      stop_at(k);
      break;
    }
  if (k == kFirstAlone && k < most) {
    std::atomic<size_t> next{k};
    const size_t work = (most - k) * n;
    if (threads == 0)
      threads = work < 2 * kPointsPerThread
                    ? 1
                    : static_cast<unsigned>(std::min<size_t>(usable_cores(), work / kPointsPerThread));
    // The room's pages first touched on every thread, each its own
    // stretch: rows kept as they come, a few at a time on every thread, had
    // every thread fault the same huge page at once, each clearing a page
    // of its own for the kernel to keep one, fifteen times the clearing.
    const size_t touched = (most - k) * each * sizeof(int16_t);
    const unsigned touching = static_cast<unsigned>(
        std::min<size_t>(threads, touched / kTouchedAPart));
    if (touching > 1) {
      auto* const room = reinterpret_cast<unsigned char*>(kept + k * each);
      // A byte of each page is enough, and its value does not matter: no
      // row is kept before the touching ends.
      run_in_parts(touching, [&](unsigned part) {
        const size_t from = touched * part / touching, to = touched * (part + 1) / touching;
        for (size_t at = from; at < to; at += kPageBytes) room[at] = 0;
      });
    }
    run_in_parts(threads, [&](unsigned part) {
      std::vector<int16_t> own;
      int16_t* room = points.data();
      if (part > 0) {
        // Begun once all are taken: no room wanted.
        if (next.load(std::memory_order_relaxed) >= end.load(std::memory_order_relaxed)) return;
        // A thread with no room of its own leaves its polygons to the others.
        try {
          own.resize(2 * n);
        } catch (const std::bad_alloc&) {
          return;
        }
        room = own.data();
      }
      for (;;) {
        const size_t from = next.fetch_add(kPolygonsAtOnce, std::memory_order_relaxed);
        for (size_t j = from; j < from + kPolygonsAtOnce; ++j) {
          if (j >= end.load(std::memory_order_relaxed)) return;
          if (!take(j, room)) {
            stop_at(j);
            return;
          }
        }
      }
    });
  }
  // Held: the polygons before the first that failed, or was not looked at.
  size_t held = 0;
  const size_t stop = end.load();
  while (held < stop && laid[held].done) ++held;
  data_.resize(had + held * each);
  for (size_t j = 0; j < held; ++j) {
    const Laid& l = laid[j];
    rows_.push_back(Row{had + j * each, static_cast<uint32_t>(n), shape, l.base, l.x_lo, l.x_hi,
                        l.survey.step, l.survey.y_lo, l.survey.y_hi});
  }
  if (rows_had == 0 && held > 0) {
    viewport_ = viewport;
    style_ = style;
    outline_ = outline_colour;
  }
  return held;
}

void StackedRows::unpack(const Row& row, int16_t* out) const {
  const size_t n = row.n;
  const int16_t* const data = data_.data() + row.start;
  switch (row.shape) {
    case Shape::kPoints:
      std::copy(data, data + 2 * n, out);
      return;
    case Shape::kVertical:
      // The same pixels as the points it came from: its whole run, closed.
      for (size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<int16_t>(row.x_lo);
        out[2 * i + 1] = static_cast<int16_t>(i % 2 ? row.y_hi : row.y_lo);
      }
      return;
    case Shape::kEven:
      for (size_t i = 1; i + 1 < n; ++i) {
        out[2 * i] = static_cast<int16_t>(row.x_lo + static_cast<int32_t>(i - 1) * row.step);
        out[2 * i + 1] = data[i - 1];
      }
      out[0] = out[2];
      out[1] = row.base;
      out[2 * n - 2] = out[2 * n - 4];
      out[2 * n - 1] = row.base;
      return;
  }
}

void StackedRows::drop() {
  data_.clear();
  rows_.clear();
}

namespace {

// The first edge Pi Pi+1 (1 <= i <= n - 3) of a row profile's points that
// reaches column x: x(Pi+1) >= x, given x <= x(Pn-2).
size_t first_edge_reaching(size_t n, const int16_t* points, int32_t x) {
  size_t lo = 1, hi = n - 2;  // the answer is in [lo, hi)
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (points[2 * mid] >= x)
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

}  // namespace

int64_t StackedRows::Extent::bands() const { return hi / kBand - lo / kBand + 1; }

StackedRows::Extent StackedRows::measure() const {
  const Viewport& clip = viewport_;
  Extent e{INT64_MAX, INT64_MIN, 0, 0, INT64_MAX, INT64_MIN};
  for (const Row& row : rows_) {
    const int64_t a = std::max<int64_t>(clip.left + int64_t{row.x_lo}, clip.left);
    const int64_t b = std::min<int64_t>(clip.left + int64_t{row.x_hi}, clip.right);
    if (a > b) continue;
    e.lo = std::min(e.lo, a);
    e.hi = std::max(e.hi, b);
    e.work += b - a + 1;
    // A polygon's pixels lie between its points' least and greatest scanline.
    e.top = std::min(e.top, std::max<int64_t>(clip.top + int64_t{row.y_lo}, clip.top));
    e.bottom = std::max(e.bottom, std::min<int64_t>(clip.top + int64_t{row.y_hi}, clip.bottom));
    const int64_t rows = std::min<int64_t>(clip.top + int64_t{row.y_hi}, clip.bottom) -
                         std::max<int64_t>(clip.top + int64_t{row.y_lo}, clip.top) + 1;
    e.painted += kPixelsPerPoint * row.n;
    if (row.shape != Shape::kVertical) e.painted += (b - a + 1) * std::max<int64_t>(rows, 0);
  }
  return e;
}

unsigned StackedRows::threads_for(const Extent& extent, unsigned threads) {
  // Too little work for a second thread needs no asking how many cores.
  if (threads == 0)
    threads = extent.work < 2 * kWorkPerThread
                  ? 1
                  : static_cast<unsigned>(
                        std::min<int64_t>(usable_cores(), extent.work / kWorkPerThread));
  return static_cast<unsigned>(std::min<int64_t>(threads, extent.bands()));
}

void StackedRows::fill_each(Screen& screen) {
  for (const Row& row : rows_) {
    unpack(row, unpacked_.data());
    fill_polygon(screen, viewport_, row.n, unpacked_.data(), style_, outline_);
  }
}

void StackedRows::draw(Screen& screen, unsigned threads, std::optional<uint8_t> under) {
  const Viewport& clip = viewport_;
  if (rows_.empty() || clip.right < clip.left || clip.bottom < clip.top) return drop();
  const Extent extent = measure();
  if (extent.lo > extent.hi) return drop();
  const bool chosen = threads != 0;
  threads = threads_for(extent, threads);
  // Low rows: filled whole, one after another.
  const bool low = !chosen && extent.painted * threads < kPixelsPerColumn * extent.work;
  if (low || !draw_bands(screen, extent, threads, under)) fill_each(screen);
  drop();
}

namespace {

// Whether the stretches [a0, a1), [b0, b1) and [c0, c1), the empty ones
// left out, together make the one run [lo, hi) with no scanline between
// them, lo and hi being the lowest start and the highest end. Between them
// lies a scanline none holds exactly where one of them ends, before hi, on
// a scanline that none holds: a few comparisons, with no stretches sorted
// (whose shuffling through memory cost more than the rest of a column).
bool together(int64_t a0, int64_t a1, int64_t b0, int64_t b1, int64_t c0, int64_t c1, int64_t lo,
              int64_t hi) {
  const bool a = a0 < a1, b = b0 < b1, c = c0 < c1;
  if (!(a || b || c)) return false;
  const int64_t from = std::min({a ? a0 : INT64_MAX, b ? b0 : INT64_MAX, c ? c0 : INT64_MAX});
  const int64_t to = std::max({a ? a1 : INT64_MIN, b ? b1 : INT64_MIN, c ? c1 : INT64_MIN});
  if (from != lo || to != hi) return false;
  const auto held = [&](int64_t y) {
    return (a & (a0 <= y) & (y < a1)) | (b & (b0 <= y) & (y < b1)) | (c & (c0 <= y) & (y < c1));
  };
  return (!a | (a1 == hi) | held(a1)) & (!b | (b1 == hi) | held(b1)) & (!c | (c1 == hi) | held(c1));
}

}  // namespace

// What the bands are painted with: the screen, the rows held, and the
// pattern's colours by column, then scanline, modulo 8.
class StackedRows::BandPainter {
 public:
  BandPainter(const StackedRows& held, Screen& screen, const Extent& extent,
              std::optional<uint8_t> under);
  // Band `band` of the extent's, every row from the last held to the first,
  // through `tile` (room for kBand pixels of each of the extent's
  // scanlines), or on the screen itself where there is none.
  void paint(int64_t band, BandScratch& s, uint8_t* tile) const;
  // The tile's room, in pixels.
  size_t tile_pixels() const {
    return bottom_ < top_ ? 0 : static_cast<size_t>(bottom_ - top_ + 1) * kBand;
  }

 private:
  // The part of a row profile over its columns `columns` of the band, into
  // `part`.
  BandPart cut(const Row& row, ColumnSpan columns, int16_t* part) const;
  // Whether nearer rows hide every pixel the row has in its columns
  // `columns` of the band, or none of them is on the viewport: a row deep
  // in a surface then costs a look at its heights and at each column's
  // cover, not its outline and interior.
  bool hidden(const Row& row, ColumnSpan columns, int64_t b0, const BandScratch& s) const;
  // The columns of `columns` from the first to the last that an evenly
  // spaced profile may show in: each column's pixels lie between the
  // heights of the points of the edges that reach it and the baseline, and
  // a column whose stretch of those nearer rows hide, or that is off the
  // viewport, shows nothing. None (from == to) where it shows in none. A
  // row that peeks out of a band in a few columns costs its outline and
  // interior there, not over the band.
  ColumnSpan seen(const Row& row, ColumnSpan columns, int64_t b0, const BandScratch& s) const;
  // The outline's run in each of those columns, into s.outline_lo and hi.
  void outline_runs(const Row& row, const BandPart& part, ColumnSpan columns,
                    BandScratch& s) const;
  void paint_profile(const Row& row, ColumnSpan columns, int64_t b0, BandScratch& s) const;
  // What of each column's outline, baseline pixel and interior (columns
  // `inner`) no nearer row has taken.
  void paint_columns(int32_t base, ColumnSpan columns, ColumnSpan inner, int64_t b0,
                     BandScratch& s) const;
  // Paint a column's stretch in the outline colour or in the pattern.
  // Neither writes what the screen holds already under the stack.
  auto outline_paint(int64_t x, const BandScratch& s) const {
    return [pixels = s.canvas + x + s.origin, width = s.stride, outline = outline_,
            kept = outline_kept_](int32_t a, int32_t b) {
      if (kept) return;
      for (int64_t at = a * width, end = b * width; at < end; at += width) pixels[at] = outline;
    };
  }
  auto pattern_paint(int64_t x, const BandScratch& s) const {
    return [pixels = s.canvas + x + s.origin, width = s.stride, colours = pattern_[x & 7],
            kept = pattern_kept_[x & 7]](int32_t a, int32_t b) {
      if (kept) return;
      for (int32_t y = a; y < b; ++y) pixels[y * width] = colours[y & 7];
    };
  }
  // Scanlines a to b of column x, relative to the viewport's top, cut to it,
  // taken in the outline colour. In the class, so that it is inlined into
  // the column loop as the library's position-independent code would not
  // inline it otherwise.
  void take_outline(ColumnCover& cover, int64_t x, int64_t a, int64_t b,
                    const BandScratch& s) const {
    a = std::max<int64_t>(a + clip_.top, clip_.top);
    b = std::min<int64_t>(b + clip_.top, clip_.bottom);
    if (a <= b)
      cover.take(static_cast<int32_t>(a), static_cast<int32_t>(b + 1), outline_paint(x, s));
  }

  const StackedRows& held_;
  const Viewport clip_;
  uint8_t* const pixels_;
  const int64_t width_;
  const int64_t lo_, hi_, first_band_;
  const int64_t top_, bottom_;
  const std::optional<uint8_t> under_;
  const uint8_t outline_;
  uint8_t pattern_[8][8];
  // Whether the outline colour, and each pattern column's colours, are
  // those the screen holds under the stack already.
  bool outline_kept_ = false;
  bool pattern_kept_[8] = {};
};

std::vector<int64_t> StackedRows::bands_by_work(const Extent& extent) const {
  const Viewport& clip = viewport_;
  const int64_t first = extent.lo / kBand;
  const auto bands = static_cast<size_t>(extent.bands());
  // The columns of rows in each band: a row's first and last band take the
  // columns it has there, and each band between a whole band's, counted
  // where the row's run of them begins and ends.
  std::vector<int64_t> work(bands, 0), whole(bands + 1, 0), order(bands);
  for (const Row& row : rows_) {
    const int64_t a = std::max<int64_t>(clip.left + int64_t{row.x_lo}, clip.left);
    const int64_t b = std::min<int64_t>(clip.left + int64_t{row.x_hi}, clip.right);
    if (a > b) continue;
    const auto from = static_cast<size_t>(a / kBand - first);
    const auto to = static_cast<size_t>(b / kBand - first);
    if (from == to) {
      work[from] += b - a + 1;
      continue;
    }
    work[from] += (a / kBand + 1) * kBand - a;
    work[to] += b - b / kBand * kBand + 1;
    ++whole[from + 1];
    --whole[to];
  }
  int64_t across = 0;
  for (size_t i = 0; i < bands; ++i) {
    across += whole[i];
    work[i] += across * kBand;
    order[i] = static_cast<int64_t>(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t x, int64_t y) { return work[x] > work[y]; });
  return order;
}

bool StackedRows::draw_bands(Screen& screen, const Extent& extent, unsigned threads,
                             std::optional<uint8_t> under) const {
  const BandPainter painter(*this, screen, extent, under);
  const int64_t bands = extent.bands();
  // The bands that take the most first, so that the threads, taking the
  // least at the end, finish at about the same time: taken in the order of
  // the columns, a surface's middle bands, under all its rows, were still
  // being painted when the threads that had its cheap edges had none left.
  // One thread takes them in the order of the columns, each band's part
  // of the rows beside the last one's in memory.
  std::vector<int64_t> order;
  try {
    if (threads > 1) {
      order = bands_by_work(extent);
    } else {
      order.resize(static_cast<size_t>(bands));
      for (int64_t i = 0; i < bands; ++i) order[static_cast<size_t>(i)] = i;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::atomic<int64_t> next{0};
  std::atomic<bool> short_of_memory{false};
  const auto worker = [&] {
    // A part begun once all bands are taken (its thread woken late, or run
    // on the calling thread where no thread could be had) clears no tile.
    if (next.load(std::memory_order_relaxed) >= bands) return;
    try {
      // On the worker's own stack: a thread_local one would have the C
      // library allocate for its destructor on the thread's first use, and
      // end the program there if it can not.
      BandScratch scratch;
      std::vector<uint8_t> tile(painter.tile_pixels());
      uint8_t* const room = tile.empty() ? nullptr : tile.data();
      for (int64_t band; (band = next.fetch_add(1, std::memory_order_relaxed)) < bands;)
        painter.paint(order[static_cast<size_t>(band)], scratch, room);
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
      next = bands;  // the others stop at their next band
    }
  };
  // Each part takes bands until none is left.
  run_in_parts(threads, [&](unsigned) { worker(); });
  return !short_of_memory;
}

StackedRows::BandPainter::BandPainter(const StackedRows& held, Screen& screen, const Extent& extent,
                                      std::optional<uint8_t> under)
    : held_(held), clip_(held.viewport_), pixels_(screen.pixels.data()), width_(screen.width),
      lo_(extent.lo), hi_(extent.hi), first_band_(extent.lo / kBand), top_(extent.top),
      bottom_(extent.bottom), under_(under), outline_(held.outline_) {
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) pattern_[x][y] = held.style_.colour_at(x, y);
  if (!under) return;
  outline_kept_ = outline_ == *under;
  for (int x = 0; x < 8; ++x)
    pattern_kept_[x] = std::all_of(pattern_[x], pattern_[x] + 8, [&](uint8_t c) { return c == *under; });
}

void StackedRows::BandPainter::paint(int64_t band, BandScratch& s, uint8_t* tile) const {
  const int64_t b0 = std::max(lo_, (first_band_ + band) * kBand);
  const int64_t b1 = std::min(hi_ + 1, (first_band_ + band + 1) * kBand);
  for (int64_t i = 0; i < b1 - b0; ++i) s.covers[i].clear();
  // The band's scanlines, copied in (or, on a screen all of the colour
  // under the stack, that colour) and out again once painted.
  const size_t wide = static_cast<size_t>(b1 - b0);
  if (tile) {
    s.canvas = tile;
    s.stride = kBand;
    s.origin = -top_ * kBand - b0;
    uint8_t* line = tile;
    if (under_) {
      std::memset(tile, *under_, static_cast<size_t>(bottom_ - top_ + 1) * kBand);
    } else {
      for (int64_t y = top_; y <= bottom_; ++y, line += kBand)
        std::memcpy(line, pixels_ + y * width_ + b0, wide);
    }
  } else {
    s.canvas = pixels_;
    s.stride = width_;
    s.origin = 0;
  }
  for (size_t r = held_.rows_.size(); r-- > 0;) {
    const Row& row = held_.rows_[r];
    // The row's columns in this band, relative to the viewport's left.
    const int32_t c0 = static_cast<int32_t>(std::max<int64_t>(row.x_lo, b0 - clip_.left));
    const int32_t c1 = static_cast<int32_t>(std::min<int64_t>(int64_t{row.x_hi} + 1, b1 - clip_.left));
    if (c0 >= c1) continue;
    if (row.shape == Shape::kVertical)
      take_outline(s.covers[clip_.left + c0 - b0], clip_.left + c0, row.y_lo, row.y_hi, s);
    else if (row.shape == Shape::kEven) {
      const ColumnSpan span = seen(row, {c0, c1}, b0, s);
      if (span.from < span.to) paint_profile(row, span, b0, s);
    } else if (!hidden(row, {c0, c1}, b0, s)) {
      paint_profile(row, {c0, c1}, b0, s);
    }
  }
  if (tile) {
    const uint8_t* line = tile;
    for (int64_t y = top_; y <= bottom_; ++y, line += kBand)
      std::memcpy(pixels_ + y * width_ + b0, line, wide);
  }
}

bool StackedRows::BandPainter::hidden(const Row& row, ColumnSpan columns, int64_t b0,
                                      const BandScratch& s) const {
  // Every pixel of the part lies between its points' highest and lowest
  // scanline and the baseline: the edges' runs lie between their ends, and
  // so do the interior's runs, which reach down or up to the baseline.
  const int32_t c0 = columns.from, c1 = columns.to;
  const size_t n = row.n;
  const int16_t* const data = held_.data_.data() + row.start;
  int32_t lo = row.base, hi = row.base;
  if (row.shape == Shape::kEven) {
    const int32_t step = row.step;
    const size_t a =
        std::clamp<size_t>(static_cast<size_t>((c0 - row.x_lo + step - 1) / step), 1, n - 3);
    const size_t b = std::max(
        std::min<size_t>(1 + static_cast<size_t>((c1 - row.x_lo + step - 1) / step), n - 2), a + 1);
    for (size_t i = a; i <= b; ++i) {
      lo = std::min<int32_t>(lo, data[i - 1]);
      hi = std::max<int32_t>(hi, data[i - 1]);
    }
  } else {
    const size_t a = first_edge_reaching(n, data, c0);
    size_t b = a + 1;
    for (; b < n - 2 && data[2 * b] < c1; ++b) {}
    for (size_t i = a; i <= b; ++i) {
      lo = std::min<int32_t>(lo, data[2 * i + 1]);
      hi = std::max<int32_t>(hi, data[2 * i + 1]);
    }
  }
  const int64_t from = std::max<int64_t>(clip_.top + int64_t{lo}, clip_.top);
  const int64_t to = std::min<int64_t>(clip_.top + int64_t{hi}, clip_.bottom) + 1;
  if (from >= to) return true;  // all of it off the viewport
  for (int64_t x = clip_.left + c0 - b0, end = clip_.left + c1 - b0; x < end; ++x)
    if (!s.covers[x].hides(static_cast<int32_t>(from), static_cast<int32_t>(to))) return false;
  return true;
}

ColumnSpan StackedRows::BandPainter::seen(const Row& row, ColumnSpan columns, int64_t b0,
                                          const BandScratch& s) const {
  const int16_t* const ys = held_.data_.data() + row.start;  // point i's at ys[i - 1]
  const size_t last = row.n - 2;
  const int32_t step = row.step;
  const auto shows = [&](int32_t c) {
    // Column c lies on the edge from point i, or at it and on the edge
    // before as well: points i - 1 to i + 1 hold every pixel's scanline.
    const int32_t t = c - row.x_lo;
    const size_t i = static_cast<size_t>(step == 1 ? t : t / step) + 1;
    const size_t a = std::max<size_t>(i - 1, 1), b = std::min(i + 1, last);
    int32_t lo = row.base, hi = row.base;
    for (size_t k = a; k <= b; ++k) {
      lo = std::min<int32_t>(lo, ys[k - 1]);
      hi = std::max<int32_t>(hi, ys[k - 1]);
    }
    const int64_t from = std::max<int64_t>(clip_.top + int64_t{lo}, clip_.top);
    const int64_t to = std::min<int64_t>(clip_.top + int64_t{hi}, clip_.bottom) + 1;
    return from < to && !s.covers[clip_.left + c - b0].hides(static_cast<int32_t>(from),
                                                             static_cast<int32_t>(to));
  };
  int32_t from = columns.from;
  while (from < columns.to && !shows(from)) ++from;
  if (from == columns.to) return {from, from};
  int32_t to = columns.to;
  while (to - 1 > from && !shows(to - 1)) --to;
  return {from, to};
}

StackedRows::BandPart StackedRows::BandPainter::cut(const Row& row, ColumnSpan columns,
                                                    int16_t* part) const {
  // The profile's points a to b over the band, 1 <= a < b <= n - 2: from
  // the edge that reaches the first column to the first point at or past
  // the end.
  const int32_t c0 = columns.from, c1 = columns.to;
  const size_t n = row.n;
  const int16_t* const data = held_.data_.data() + row.start;
  size_t a, b;
  if (row.shape == Shape::kEven) {
    const int32_t step = row.step;
    // x(Pi) = x_lo + (i - 1) step: edge a is the first with
    // x(Pa+1) >= c0, and b the first point with x(Pb) >= c1.
    a = std::clamp<size_t>(static_cast<size_t>((c0 - row.x_lo + step - 1) / step), 1, n - 3);
    b = std::min<size_t>(1 + static_cast<size_t>((c1 - row.x_lo + step - 1) / step), n - 2);
    b = std::max(b, a + 1);
    for (size_t i = a; i <= b; ++i) {
      part[2 * (i - a + 1)] = static_cast<int16_t>(row.x_lo + static_cast<int32_t>(i - 1) * step);
      part[2 * (i - a + 1) + 1] = data[i - 1];
    }
  } else {
    a = first_edge_reaching(n, data, c0);
    for (b = a + 1; b < n - 2 && data[2 * b] < c1; ++b) {}
    std::copy(data + 2 * a, data + 2 * b + 2, part + 2);
  }
  const size_t m = b - a + 3;  // the part's points, closed to the baseline
  part[0] = part[2];
  part[1] = row.base;
  part[2 * m - 2] = part[2 * m - 4];
  part[2 * m - 1] = row.base;
  return {a == 1, b == n - 2, m};
}

void StackedRows::BandPainter::outline_runs(const Row& row, const BandPart& cut, ColumnSpan columns,
                                            BandScratch& s) const {
  // The part's edges, then the verticals at the profile's own ends, each
  // meeting it at a vertex.
  const int32_t c0 = columns.from, c1 = columns.to;
  const int16_t* const part = s.part;
  const size_t m = cut.points;
  const int32_t base = row.base;
  std::fill(s.outline_lo, s.outline_lo + (c1 - c0), INT64_MAX);
  std::fill(s.outline_hi, s.outline_hi + (c1 - c0), INT64_MIN);
  const auto join = [&](int32_t x, int64_t y0, int64_t y1) {
    s.outline_lo[x - c0] = std::min(s.outline_lo[x - c0], y0);
    s.outline_hi[x - c0] = std::max(s.outline_hi[x - c0], y1);
  };
  for (size_t i = 1; i + 2 < m; ++i) {
    const int16_t* const e = part + 2 * i;
    LineColumns(e[0], e[1], e[2], e[3])
        .each(std::max<int32_t>(e[0], c0), std::min<int32_t>(e[2], c1 - 1),
              [&](int64_t x, int64_t lo, int64_t hi) { join(static_cast<int32_t>(x), lo, hi); });
  }
  if (cut.first && part[2] >= c0)
    join(part[2], std::min<int32_t>(base, part[3]), std::max<int32_t>(base, part[3]));
  if (cut.last && part[2 * m - 4] < c1)
    join(part[2 * m - 4], std::min<int32_t>(base, part[2 * m - 3]),
         std::max<int32_t>(base, part[2 * m - 3]));
}

void StackedRows::BandPainter::paint_profile(const Row& row, ColumnSpan columns, int64_t b0,
                                             BandScratch& s) const {
  const int32_t c0 = columns.from, c1 = columns.to;
  const BandPart part = cut(row, columns, s.part);
  outline_runs(row, part, columns, s);
  // The interior's runs, where the row has any.
  ColumnSpan span = profile_columns(part.points, s.part, clip_.right - clip_.left + 1);
  span.from = std::max(span.from, c0);
  span.to = std::min(span.to, c1);
  if (span.from < span.to)
    profile_column_runs(part.points, s.part, span, clip_.bottom - clip_.top + 1,
                        s.top + (span.from - c0), s.bottom + (span.from - c0));
  paint_columns(row.base, columns, span, b0, s);
}

void StackedRows::BandPainter::paint_columns(int32_t base, ColumnSpan columns, ColumnSpan inner,
                                             int64_t b0, BandScratch& s) const {
  const int32_t c0 = columns.from, c1 = columns.to;
  const int64_t left = clip_.left, top = clip_.top, bottom = clip_.bottom;
  const int64_t base_y = top + base;
  const bool base_in = base_y >= top && base_y <= bottom;
  for (int32_t x = c0; x < c1; ++x) {
    const int64_t sx = left + x;
    ColumnCover& cover = s.covers[sx - b0];
    const bool inside = x >= inner.from && x < inner.to;
    // All of it hidden behind one run of nearer rows, the common case deep
    // in a surface: nothing to paint or take.
    const int64_t lo_y = std::max(top, std::min({top + s.outline_lo[x - c0], base_y,
                                                 inside ? top + s.top[x - c0] : INT64_MAX}));
    const int64_t hi_y = std::min(bottom + 1, std::max({top + s.outline_hi[x - c0] + 1, base_y + 1,
                                                        inside ? top + s.bottom[x - c0] : 0}));
    if (lo_y >= hi_y || cover.hides(static_cast<int32_t>(lo_y), static_cast<int32_t>(hi_y)))
      continue;
    // The outline's run, the baseline's pixel and the interior's run, cut
    // to the viewport; each [from, to), empty where from >= to.
    const int64_t oa = std::max(top + s.outline_lo[x - c0], top);
    const int64_t ob = std::min(top + s.outline_hi[x - c0], bottom) + 1;
    const int64_t ba = base_in ? base_y : 0, bb = base_in ? base_y + 1 : 0;
    const int64_t ia = inside ? top + s.top[x - c0] : 0, ib = inside ? top + s.bottom[x - c0] : 0;
    if (together(oa, ob, ba, bb, ia, ib, lo_y, hi_y)) {
      // One run in all, as where a row is in view at all it mostly is:
      // taken at once, each stretch painted as the three takes would.
      const auto outline = outline_paint(sx, s);
      const auto pattern = pattern_paint(sx, s);
      const int32_t o0 = static_cast<int32_t>(oa), o1 = static_cast<int32_t>(ob);
      const int32_t by = base_in ? static_cast<int32_t>(base_y) : INT32_MIN;
      cover.take(static_cast<int32_t>(lo_y), static_cast<int32_t>(hi_y), [&](int32_t a, int32_t b) {
        for (int32_t y = a; y < b;) {
          if (y >= o0 && y < o1) {
            const int32_t e = std::min(b, o1);
            outline(y, e);
            y = e;
          } else if (y == by) {
            outline(y, y + 1);
            ++y;
          } else {
            int32_t e = b;
            if (o0 < o1 && o0 > y) e = std::min(e, o0);
            if (by > y) e = std::min(e, by);
            pattern(y, e);
            y = e;
          }
        }
      });
      continue;
    }
    take_outline(cover, sx, s.outline_lo[x - c0], s.outline_hi[x - c0], s);
    if (base_in)
      cover.take(static_cast<int32_t>(base_y), static_cast<int32_t>(base_y + 1),
                 outline_paint(sx, s));
    if (inside)
      cover.take(static_cast<int32_t>(top + s.top[x - c0]),
                 static_cast<int32_t>(top + s.bottom[x - c0]), pattern_paint(sx, s));
  }
}


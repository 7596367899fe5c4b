// Drawing held rows front to back, in bands of columns.
//
// Within a column the pixels of one row are: the run of its outline (the
// profile's edges there, which share their vertex pixels so that they join
// into one run, and at either end the vertical down to the baseline), the
// baseline's pixel, and the interior run (column_runs.h). Walking the rows
// from the last held to the first, each column paints what of those no
// nearer row has taken, the outline before the interior, as the outline is
// drawn over the fill.
#include "stacked_rows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>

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

unsigned usable_cores() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  // A process held to fewer cores (taskset, a container) uses only those.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = cores == 0 ? static_cast<unsigned>(CPU_COUNT(&allowed))
                       : std::min(cores, static_cast<unsigned>(CPU_COUNT(&allowed)));
  return std::max(1u, cores);
}

bool same_style(const FillStyle& a, const FillStyle& b) {
  return std::memcmp(a.pattern, b.pattern, sizeof a.pattern) == 0 &&
         a.fill_colour == b.fill_colour && a.back_colour == b.back_colour;
}

// A thread's working space for one band.
struct BandScratch {
  ColumnCover covers[kBand];
  int64_t outline_lo[kBand];
  int64_t outline_hi[kBand];
  int16_t top[kBand];
  int16_t bottom[kBand];
};

// What every band shares.
struct Job {
  uint8_t* pixels;
  int64_t width;
  Viewport clip;
  uint8_t outline;
  uint8_t pattern[8][8];  // by column, then scanline, modulo 8
};

}  // namespace

bool StackedRows::holds(size_t n, const int16_t* points) {
  if (n == 0) return false;
  bool vertical = true;
  for (size_t i = 1; i < n && vertical; ++i) vertical = points[2 * i] == points[0];
  return vertical || is_row_profile(n, points);
}

bool StackedRows::joins(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
                        size_t n) const {
  if (rows_.empty()) return true;
  const size_t bytes = (points_.size() + 2 * n) * sizeof(int16_t) + (rows_.size() + 1) * sizeof(Row);
  return bytes <= kRoom && viewport.left == viewport_.left && viewport.top == viewport_.top &&
         viewport.right == viewport_.right && viewport.bottom == viewport_.bottom &&
         same_style(style, style_) && outline_colour == outline_;
}

bool StackedRows::push(const Viewport& viewport, const FillStyle& style, uint8_t outline_colour,
                       size_t n, const int16_t* points) {
  const size_t had = points_.size();
  try {
    points_.insert(points_.end(), points, points + 2 * n);
    rows_.emplace_back();
  } catch (const std::bad_alloc&) {
    points_.resize(had);
    return false;
  }
  if (rows_.size() == 1) {
    viewport_ = viewport;
    style_ = style;
    outline_ = outline_colour;
  }
  Row row{had, static_cast<uint32_t>(n), true, points[0], points[0], points[1], points[1]};
  for (size_t i = 1; i < n; ++i) {
    row.vertical = row.vertical && points[2 * i] == points[0];
    row.x_lo = std::min<int32_t>(row.x_lo, points[2 * i]);
    row.x_hi = std::max<int32_t>(row.x_hi, points[2 * i]);
    row.y_lo = std::min<int32_t>(row.y_lo, points[2 * i + 1]);
    row.y_hi = std::max<int32_t>(row.y_hi, points[2 * i + 1]);
  }
  rows_.back() = row;
  return true;
}

void StackedRows::drop() {
  points_.clear();
  rows_.clear();
}

namespace {

// The first chain edge Pi Pi+1 (1 <= i <= n - 3) of a row profile that
// reaches column x or beyond: x(Pi+1) >= x, given x <= x(Pn-2).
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

void StackedRows::draw(Screen& screen, unsigned threads) {
  const Viewport clip = viewport_;
  if (rows_.empty() || clip.right < clip.left || clip.bottom < clip.top) return drop();

  // The viewport's columns that any row reaches, and how many columns of
  // rows there are to draw.
  int64_t lo = INT64_MAX, hi = INT64_MIN, work = 0;
  for (const Row& row : rows_) {
    const int64_t a = std::max<int64_t>(clip.left + int64_t{row.x_lo}, clip.left);
    const int64_t b = std::min<int64_t>(clip.left + int64_t{row.x_hi}, clip.right);
    if (a > b) continue;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
    work += b - a + 1;
  }
  if (lo > hi) return drop();
  const int64_t first_band = lo / kBand, bands = hi / kBand - first_band + 1;

  Job job{screen.pixels.data(), screen.width, clip, outline_, {}};
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      job.pattern[x][y] =
          (style_.pattern[y] & (0x80 >> x)) ? style_.fill_colour : style_.back_colour;

  const auto draw_band = [&](int64_t band, BandScratch& s) {
    const int64_t b0 = std::max(lo, (first_band + band) * kBand);
    const int64_t b1 = std::min(hi + 1, (first_band + band + 1) * kBand);
    for (int64_t i = 0; i < b1 - b0; ++i) s.covers[i].clear();
    const int64_t left = clip.left, top = clip.top, bottom = clip.bottom;
    const int32_t columns = clip.right - clip.left + 1, rows = clip.bottom - clip.top + 1;
    uint8_t* const pixels = job.pixels;
    const int64_t width = job.width;
    const uint8_t outline = job.outline;

    for (size_t r = rows_.size(); r-- > 0;) {
      const Row& row = rows_[r];
      // The row's columns in this band, relative to the viewport's left.
      const int32_t c0 = static_cast<int32_t>(std::max<int64_t>(row.x_lo, b0 - left));
      const int32_t c1 = static_cast<int32_t>(std::min<int64_t>(int64_t{row.x_hi} + 1, b1 - left));
      if (c0 >= c1) continue;
      const int16_t* const p = points_.data() + row.start;
      const size_t n = row.n;

      // Paints a column's stretch in the outline colour or in the pattern.
      const auto outline_paint = [&](int64_t x) {
        return [=](int32_t a, int32_t b) {
          for (int64_t at = a * width + x, end = b * width + x; at < end; at += width)
            pixels[at] = outline;
        };
      };
      const auto pattern_paint = [&](int64_t x) {
        const uint8_t* const colours = job.pattern[x & 7];
        return [=](int32_t a, int32_t b) {
          for (int32_t y = a; y < b; ++y) pixels[y * width + x] = colours[y & 7];
        };
      };
      // [a, b], relative to the viewport's top, as screen scanlines cut to it.
      const auto take_outline = [&](ColumnCover& cover, int64_t x, int64_t a, int64_t b) {
        a = std::max(a + top, top);
        b = std::min(b + top, bottom);
        if (a <= b) cover.take(static_cast<int32_t>(a), static_cast<int32_t>(b + 1), outline_paint(x));
      };

      if (row.vertical) {
        take_outline(s.covers[left + c0 - b0], left + c0, row.y_lo, row.y_hi);
        continue;
      }

      // The outline's run in each column: the chain's edges, then the two
      // verticals at its ends, each of which meets the chain at a vertex.
      const int32_t width_here = c1 - c0;
      std::fill(s.outline_lo, s.outline_lo + width_here, INT64_MAX);
      std::fill(s.outline_hi, s.outline_hi + width_here, INT64_MIN);
      const auto join = [&](int32_t x, int64_t a, int64_t b) {
        s.outline_lo[x - c0] = std::min(s.outline_lo[x - c0], a);
        s.outline_hi[x - c0] = std::max(s.outline_hi[x - c0], b);
      };
      for (size_t i = first_edge_reaching(n, p, c0); i + 2 < n && p[2 * i] < c1; ++i) {
        const LineColumns edge(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3]);
        const int32_t to = std::min<int32_t>(p[2 * i + 2], c1 - 1);
        for (int32_t x = std::max<int32_t>(p[2 * i], c0); x <= to; ++x) {
          const ScanRun run = edge.at(x);
          join(x, run.lo, run.hi);
        }
      }
      const int32_t base = p[1];
      for (const size_t end : {size_t{1}, n - 2}) {
        const int32_t x = p[2 * end], y = p[2 * end + 1];
        if (x >= c0 && x < c1) join(x, std::min(base, y), std::max(base, y));
      }

      // The interior's runs, where the row has any.
      ColumnSpan span = profile_columns(n, p, columns);
      span.from = std::max(span.from, c0);
      span.to = std::min(span.to, c1);
      if (span.from < span.to)
        profile_column_runs(n, p, span, rows, s.top + (span.from - c0), s.bottom + (span.from - c0));

      const int64_t base_y = top + base;
      const bool base_in = base_y >= top && base_y <= bottom;
      for (int32_t x = c0; x < c1; ++x) {
        const int64_t sx = left + x;
        ColumnCover& cover = s.covers[sx - b0];
        take_outline(cover, sx, s.outline_lo[x - c0], s.outline_hi[x - c0]);
        if (base_in)
          cover.take(static_cast<int32_t>(base_y), static_cast<int32_t>(base_y + 1), outline_paint(sx));
        if (x >= span.from && x < span.to)
          cover.take(static_cast<int32_t>(top + s.top[x - c0]),
                     static_cast<int32_t>(top + s.bottom[x - c0]), pattern_paint(sx));
      }
    }
  };

  if (threads == 0)
    threads = static_cast<unsigned>(
        std::min<int64_t>(usable_cores(), std::max<int64_t>(1, work / kWorkPerThread)));
  threads = static_cast<unsigned>(std::min<int64_t>(threads, bands));
  std::atomic<int64_t> next{0};
  std::atomic<bool> short_of_memory{false};
  const auto worker = [&] {
    thread_local BandScratch scratch;
    try {
      for (int64_t band; (band = next.fetch_add(1, std::memory_order_relaxed)) < bands;)
        draw_band(band, scratch);
    } catch (const std::bad_alloc&) {
      short_of_memory = true;
      next = bands;  // the others stop at their next band
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no room for another thread: those started share the bands
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  worker();
  for (std::thread& t : helpers) t.join();
  if (short_of_memory)
    for (const Row& row : rows_)
      fill_polygon(screen, clip, row.n, points_.data() + row.start, style_, outline_);
  drop();
}

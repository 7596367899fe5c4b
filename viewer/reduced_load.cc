#include "reduced_load.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "base/huge_pages.h"
#include "base/parts.h"

namespace {

// Values read into a thread's working rows at a time: few enough that they
// are folded while still in its cache, enough that taking the next band
// costs nothing beside them.
constexpr size_t kValuesPerBand = size_t{1} << 17;
// The values of load_raster's bands, whose rows its dots are said for.
constexpr size_t kDotValues = size_t{1} << 18;

using Band = LoadBand;

// The range of values[0, count) and whether some value is NaN, as
// value_range gives them: eight lanes at a time, which the compiler keeps in
// vector registers. Only a zero can compare equal to another value whose
// bits differ (-0 and +0), and then which of them the range holds depends
// on the order: where an end is zero the values are looked at again one
// after another, as value_range looks at them.
bool lane_range(const float* values, size_t count, long double* min, long double* max,
                bool* gaps) {
  constexpr size_t kLanes = 8;
  const float inf = std::numeric_limits<float>::infinity();
  float lo[kLanes], hi[kLanes];
  bool nan[kLanes] = {};
  std::fill(lo, lo + kLanes, inf);
  std::fill(hi, hi + kLanes, -inf);
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) {
      const float v = values[i + k];
      nan[k] |= v != v;
      lo[k] = v < lo[k] ? v : lo[k];
      hi[k] = v > hi[k] ? v : hi[k];
    }
  float low = inf, high = -inf;
  bool any_nan = false;
  for (size_t k = 0; k < kLanes; ++k) {
    any_nan |= nan[k];
    low = lo[k] < low ? lo[k] : low;
    high = hi[k] > high ? hi[k] : high;
  }
  for (; i < count; ++i) {
    const float v = values[i];
    any_nan |= v != v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  if (low == 0 || high == 0) return value_range(values, count, min, max, gaps);
  *gaps = any_nan;
  *min = low;
  *max = high;
  return low <= high;
}

}  // namespace

bool load_raster_reduced(RasterSource& source, const std::string& name, const Say& say,
                         unsigned threads, DrawnShape drawn, LoadedGrid* grid, RasterLoad* load) {
  const int rows = source.rows();
  const int columns = source.columns();
  say_raster_size(source, say, grid);
  const size_t width = static_cast<size_t>(columns);
  const size_t out_rows = static_cast<size_t>(drawn.rows);
  const size_t out_columns = static_cast<size_t>(drawn.columns);
  const size_t count = out_rows * out_columns;

  // A band is a run of whole drawn rows, so that each drawn row is folded
  // by one thread from rows it read itself.
  const size_t tallest = (static_cast<size_t>(rows) + out_rows - 1) / out_rows;
  const size_t drawn_a_band = std::clamp<size_t>(kValuesPerBand / (tallest * width), 1, out_rows);
  const size_t band_count = (out_rows + drawn_a_band - 1) / drawn_a_band;
  const unsigned parts =
      source.concurrent() ? std::clamp<unsigned>(threads, 1, static_cast<unsigned>(band_count)) : 1;
  const size_t room = (drawn_a_band * tallest + 1) * width;  // a band's rows and the fold's row
  std::vector<size_t> first;
  std::vector<Band> bands;
  std::unique_ptr<std::atomic<bool>[]> done;
  std::unique_ptr<float[]> scratch;
  try {
    first = block_starts(out_columns, width);
    bands.resize(band_count);
    done.reset(new std::atomic<bool>[band_count]);
    scratch.reset(new float[parts * room]);
  } catch (const std::bad_alloc&) {
    say("     out of memory\n");
    return false;
  }
  grid->values = static_cast<float*>(std::malloc(count * sizeof(float)));
  if (!grid->values) {
    say("     out of memory\n");
    return false;
  }
  ask_for_huge_pages(grid->values, count * sizeof(float));
  for (size_t b = 0; b < band_count; ++b) done[b] = false;
  const auto band_top = [&](size_t b) {
    return block_start(std::min(b * drawn_a_band, out_rows), out_rows, static_cast<size_t>(rows));
  };

  say("     reading the file");
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  // The dots are said as load_raster says them, for whole bands of its
  // own rows, so that a file that fails says as many as it did.
  const size_t dot_rows = std::max<size_t>(1, kDotValues / width);
  size_t ready = 0;       // the bands read so far, in order
  size_t dots_said = 0;   // the rows whose dots have been said
  const auto say_dots_to = [&](size_t upto) {
    if (upto > dots_said) say(std::string(upto - dots_said, '.'));
    dots_said = std::max(dots_said, upto);
  };
  auto say_ready = [&] {
    while (ready < band_count && done[ready].load(std::memory_order_acquire)) ++ready;
    const size_t rows_read = band_top(ready);
    say_dots_to(rows_read == static_cast<size_t>(rows) ? rows_read : rows_read / dot_rows * dot_rows);
  };
  auto work = [&](unsigned part) {
    float* const read = scratch.get() + part * room;
    float* const fold = read + drawn_a_band * tallest * width;
    for (;;) {
      const size_t b = next.fetch_add(1, std::memory_order_relaxed);
      if (b >= band_count || stop.load(std::memory_order_relaxed)) return;
      const size_t top = band_top(b);
      const size_t n = band_top(b + 1) - top;
      Band& band = bands[b];
      if (!source.read_rows(static_cast<int>(top), static_cast<int>(n), read, &band.reason)) {
        band.failed = true;
        stop = true;
        return;
      }
      long double min = 0, max = 0;
      band.any = lane_range(read, n * width, &min, &max, &band.gaps);
      band.min = min;
      band.max = max;
      const size_t last = std::min((b + 1) * drawn_a_band, out_rows);
      for (size_t i = b * drawn_a_band; i < last; ++i) {
        const size_t from = block_start(i, out_rows, static_cast<size_t>(rows));
        const size_t to = block_start(i + 1, out_rows, static_cast<size_t>(rows));
        reduce_block(read + (from - top) * width, to - from, width, first.data(), out_columns,
                     fold, grid->values + i * out_columns);
      }
      done[b].store(true, std::memory_order_release);
      if (part == 0) say_ready();
    }
  };
  run_in_parts(parts, work);

  // The first band that failed, in the file's order, is the one told, as
  // load_raster tells it: its own first band to fail among these rows is
  // read again for its dots and its reason, which may name its rows.
  for (size_t b = 0; b < band_count; ++b) {
    if (!bands[b].failed) continue;
    std::string reason = bands[b].reason;
    const size_t top = band_top(b), bottom = band_top(b + 1);
    try {
      std::vector<float> rows_of(dot_rows * width);
      for (size_t from = top / dot_rows * dot_rows; from < bottom; from += dot_rows) {
        const size_t n = std::min(dot_rows, static_cast<size_t>(rows) - from);
        std::string why;
        if (!source.read_rows(static_cast<int>(from), static_cast<int>(n), rows_of.data(), &why)) {
          say_dots_to(from);
          reason = why;
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      // Told as this band failed.
    }
    say("\n     can not read file  " + name + ": " + reason + "\n");
    return false;
  }
  say_ready();
  say("\n\n\n");

  return finish_raster_load(bands, count, say, threads, grid, load);
}

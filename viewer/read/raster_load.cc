#include "raster_load.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "base/parts.h"
#include "normalise.h"

namespace {

// Rows read in one go: enough that taking the next costs nothing beside
// reading them, few enough that the dots come as the rows are read.
constexpr size_t kValuesPerBand = size_t{1} << 18;

using Band = LoadBand;

void range_of(const float* values, size_t count, Band* band) {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -lo;
  bool gaps = false;
  for (size_t k = 0; k < count; ++k) {
    const float v = values[k];
    gaps |= v != v;
    // NaN compares false both ways, so it moves neither end.
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  band->gaps = gaps;
  band->any = lo <= hi;
  band->min = lo;
  band->max = hi;
}

std::string dots(size_t n) { return std::string(n, '.'); }

}  // namespace

bool value_range(const float* values, size_t count, long double* min, long double* max,
                 bool* gaps) {
  Band band;
  range_of(values, count, &band);
  *gaps = band.gaps;
  *min = band.min;
  *max = band.max;
  return band.any;
}

void say_raster_size(const RasterSource& source, const Say& say, LoadedGrid* grid) {
  char line[128];
  std::snprintf(line, sizeof line, "     The size of file to read is %d X %d\n", source.rows(),
                source.columns());
  say(line);
  const std::string notice = source.notice();
  if (!notice.empty()) say("     " + notice + "\n");
  grid->rows = static_cast<int16_t>(source.rows());
  grid->columns = static_cast<int16_t>(source.columns());
}

bool finish_raster_load(const std::vector<LoadBand>& bands, size_t count, const Say& say,
                        unsigned threads, LoadedGrid* grid, RasterLoad* load) {
  LoadBand all;
  for (const LoadBand& band : bands) {
    load->gaps |= band.gaps;
    if (!band.any) continue;
    all.min = all.any ? std::min(all.min, band.min) : band.min;
    all.max = all.any ? std::max(all.max, band.max) : band.max;
    all.any = true;
  }
  if (!all.any) {
    say("     The file holds no value: every place of the grid is empty (nodata)\n");
    return false;
  }
  grid->min = all.min;
  grid->max = all.max;
  normalise_with_gaps(grid->values, count, all.min, all.max, threads);
  char line[128];
  std::snprintf(line, sizeof line, "     Maximum and minimum values are:  %e,  %e\n\n",
                static_cast<double>(all.max), static_cast<double>(all.min));
  say(line);
  return true;
}

void normalise_with_gaps(float* values, size_t count, long double min, long double max,
                         unsigned threads) {
  if (max - min == 0) {
    // All that is there is one value: it takes the bottom of the range.
    for (size_t k = 0; k < count; ++k)
      if (values[k] == values[k]) values[k] = 0.05f;
    return;
  }
  // Rescaling takes a NaN to a NaN, so the gaps stay where they are.
  normalise_on_threads(values, count, min, max, threads);
}

bool load_raster(RasterSource& source, const std::string& name, const Say& say, unsigned threads,
                 LoadedGrid* grid, RasterLoad* load) {
  const int rows = source.rows();
  const int columns = source.columns();
  say_raster_size(source, say, grid);
  const size_t width = static_cast<size_t>(columns);
  const size_t count = static_cast<size_t>(rows) * width;
  if (!take_store(say, grid))
    return false;

  say("     reading the file");
  const int band_rows = static_cast<int>(std::max<size_t>(1, kValuesPerBand / width));
  const int band_count = (rows + band_rows - 1) / band_rows;
  std::vector<Band> bands(static_cast<size_t>(band_count));
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[band_count]);
  for (int b = 0; b < band_count; ++b) done[b] = false;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  int said = 0;  // the bands whose dots have been said, in order
  // The calling thread says the dots of the bands read so far in order,
  // between bands of its own, so each row's dot comes once it is read.
  auto say_ready = [&] {
    int upto = said;
    while (upto < band_count && done[upto].load(std::memory_order_acquire)) ++upto;
    if (upto == said) return;
    const int last_row = std::min(rows, upto * band_rows);
    say(dots(static_cast<size_t>(last_row - said * band_rows)));
    said = upto;
  };
  auto work = [&](unsigned part) {
    for (;;) {
      const int b = next.fetch_add(1, std::memory_order_relaxed);
      if (b >= band_count || stop.load(std::memory_order_relaxed)) return;
      const int first = b * band_rows;
      const int n = std::min(band_rows, rows - first);
      float* out = grid->values + static_cast<size_t>(first) * width;
      Band& band = bands[static_cast<size_t>(b)];
      if (!source.read_rows(first, n, out, &band.reason)) {
        // Its rows get no dots: the dots stop before it.
        band.failed = true;
        stop = true;
        return;
      }
      range_of(out, static_cast<size_t>(n) * width, &band);
      done[b].store(true, std::memory_order_release);
      if (part == 0) say_ready();
    }
  };
  const unsigned parts =
      source.concurrent() ? std::clamp<unsigned>(threads, 1, static_cast<unsigned>(band_count)) : 1;
  run_in_parts(parts, work);

  // The first band that failed, in the file's order, is the one told.
  for (const Band& band : bands) {
    if (band.failed) {
      say("\n     can not read file  " + name + ": " + band.reason + "\n");
      return false;
    }
  }
  say_ready();
  say("\n\n\n");

  return finish_raster_load(bands, count, say, threads, grid, load);
}

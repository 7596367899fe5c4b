/*
 * Splits the rows into bands that the calling thread and its helpers claim from a shared counter,
 * each read straight into its own stretch of the output. A failed band lowers a shared mark, and a
 * worker that draws a band past it stops. After the joins the mark tells success from failure and
 * picks the reason.
 */
#include "raster_read.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

bool read_whole_raster(RasterSource& source, float* out, unsigned threads, std::string* err) {
  const int rows = source.rows();
  const size_t columns = static_cast<size_t>(source.columns());
  if (!source.concurrent() || threads <= 1 || rows <= 1)
    return source.read_rows(0, rows, out, err);

  // Bands small enough that the threads finish together, large enough that
  // taking one costs nothing beside reading it.
  const int bands = static_cast<int>(std::min<unsigned>(threads * 8, static_cast<unsigned>(rows)));
  const int band_rows = (rows + bands - 1) / bands;
  // Rounding up can leave fewer bands than asked for: 17 rows on 2 threads ask for 16, but at 2
  // rows each make 9, the last of one row.
  const int band_count = (rows + band_rows - 1) / band_rows;
  std::atomic<int> next{0};
  // The first band that failed: the bands after it need not be read.
  std::atomic<int> failed{band_count};
  std::vector<std::string> reasons(static_cast<size_t>(band_count));
  auto work = [&] {
    for (;;) {
      const int band = next.fetch_add(1, std::memory_order_relaxed);
      // Bands are claimed in rising order, so those before a failed one are already taken and are
      // still read, which lets an earlier failure win.
      if (band >= band_count || band > failed.load(std::memory_order_relaxed)) return;
      const int first = band * band_rows;
      const int count = std::min(band_rows, rows - first);
      if (!source.read_rows(first, count, out + static_cast<size_t>(first) * columns,
                            &reasons[static_cast<size_t>(band)])) {
        int seen = failed.load();
        while (band < seen && !failed.compare_exchange_weak(seen, band)) {
        }
      }
    }
  };
  const unsigned helpers = std::min<unsigned>(threads, static_cast<unsigned>(band_count)) - 1;
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (unsigned i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  const int first_failed = failed.load();
  if (first_failed == band_count) return true;
  *err = std::move(reasons[static_cast<size_t>(first_failed)]);
  return false;
}

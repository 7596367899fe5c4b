/*
 * Runs the threaded read against a source whose values encode their own row and column, so a band
 * written to the wrong place shows. One test sweeps thread and row counts over sources with and
 * without concurrent reads. The other plants failing rows and expects the earliest one's reason at
 * each thread count.
 */
#include "raster_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows whose values say where they are; some rows fail.
class Probe : public RasterSource {
 public:
  Probe(int rows, int columns, bool concurrent, std::set<int> failing = {})
      : rows_(rows), columns_(columns), concurrent_(concurrent), failing_(std::move(failing)) {}
  int rows() const override { return rows_; }
  int columns() const override { return columns_; }
  bool concurrent() const override { return concurrent_; }
  bool read_rows(int first, int count, float* out, std::string* err) override {
    ++calls;
    for (int r = first; r < first + count; ++r) {
      if (failing_.count(r)) {
        *err = "row " + std::to_string(r + 1);
        return false;
      }
      for (int c = 0; c < columns_; ++c) out[(r - first) * columns_ + c] = static_cast<float>(r * 100 + c);
    }
    return true;
  }
  // Atomic because several workers may be inside read_rows at once; failing_ needs no lock, as it
  // is only read after construction.
  std::atomic<int> calls{0};

 private:
  int rows_, columns_;
  bool concurrent_;
  std::set<int> failing_;
};

TEST(ReadWholeRaster, EveryRowOnAnyNumberOfThreads) {
  for (bool concurrent : {false, true})
    for (unsigned threads : {1u, 2u, 7u, 64u})
      for (int rows : {1, 5, 333}) {
        SCOPED_TRACE(testing::Message() << concurrent << " " << threads << " " << rows);
        Probe probe(rows, 3, concurrent);
        std::vector<float> out(static_cast<size_t>(rows) * 3, -1.0f);
        std::string err;
        ASSERT_TRUE(read_whole_raster(probe, out.data(), threads, &err)) << err;
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < 3; ++c) ASSERT_EQ(out[r * 3 + c], static_cast<float>(r * 100 + c));
        // Without concurrency or with one thread, the whole raster must come from a single call,
        // not band by band.
        if (!concurrent || threads == 1) {
          EXPECT_EQ(probe.calls.load(), 1);
        }
      }
}

TEST(ReadWholeRaster, TheFirstFailingRowIsReported) {
  for (unsigned threads : {1u, 3u, 16u}) {
    // Rows count from 0 here and from 1 in the message, so 412 gives "row 413". On 3 threads a
    // band has 42 rows: 412 and 413 share band 9, while 700 and 999 fall in bands 16 and 23.
    Probe probe(1000, 2, true, {999, 412, 413, 700});
    std::vector<float> out(2000);
    std::string err;
    EXPECT_FALSE(read_whole_raster(probe, out.data(), threads, &err));
    EXPECT_EQ(err, "row 413") << threads;
  }
}

}  // namespace

#include "reduced_load.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

const float kGap = std::nanf("");

// A raster held in memory; a row may be made to fail.
class HeldRaster : public RasterSource {
 public:
  HeldRaster(int rows, int columns, std::vector<float> values, bool concurrent)
      : rows_(rows), columns_(columns), values_(std::move(values)), concurrent_(concurrent) {}
  int rows() const override { return rows_; }
  int columns() const override { return columns_; }
  bool concurrent() const override { return concurrent_; }
  std::string notice() const override { return notice_; }
  bool read_rows(int first, int count, float* out, std::string* err) override {
    if (failing_row_ >= first && failing_row_ < first + count) {
      // Named with the rows asked for, as GDAL's reasons are.
      *err = "Test: row " + std::to_string(failing_row_ + 1) + " of rows " +
             std::to_string(first + 1) + " to " + std::to_string(first + count) + " is damaged";
      return false;
    }
    const size_t from = static_cast<size_t>(first) * static_cast<size_t>(columns_);
    std::copy_n(values_.begin() + static_cast<long>(from),
                static_cast<size_t>(count) * static_cast<size_t>(columns_), out);
    return true;
  }
  int failing_row_ = -1;
  std::string notice_;

 private:
  int rows_, columns_;
  std::vector<float> values_;
  bool concurrent_;
};

struct Loaded {
  bool ok = false;
  std::string said;
  std::vector<float> values;  // the grid as drawn
  bool gaps = false;
  long double min = 0, max = 0;
};

// The grid read whole, rescaled and then reduced, as the program did it
// before it reduced while reading.
Loaded whole_then_reduced(HeldRaster& raster, DrawnShape drawn, unsigned threads) {
  Loaded r;
  LoadedGrid grid;
  RasterLoad how;
  r.ok = load_raster(raster, "g.npy", [&](std::string_view s) { r.said += s; }, threads, &grid,
                     &how);
  if (r.ok) {
    r.values.resize(static_cast<size_t>(drawn.rows) * static_cast<size_t>(drawn.columns));
    reduce_grid(grid.values, static_cast<size_t>(grid.rows), static_cast<size_t>(grid.columns),
                r.values.data(), static_cast<size_t>(drawn.rows),
                static_cast<size_t>(drawn.columns), threads);
    r.min = grid.min;
    r.max = grid.max;
  }
  r.gaps = how.gaps;
  std::free(grid.values);
  return r;
}

Loaded reduced_as_read(HeldRaster& raster, DrawnShape drawn, unsigned threads) {
  Loaded r;
  LoadedGrid grid;
  RasterLoad how;
  r.ok = load_raster_reduced(raster, "g.npy", [&](std::string_view s) { r.said += s; }, threads,
                             drawn, &grid, &how);
  if (r.ok) {
    r.values.assign(grid.values,
                    grid.values + static_cast<size_t>(drawn.rows) * static_cast<size_t>(drawn.columns));
    EXPECT_EQ(grid.rows, raster.rows());
    EXPECT_EQ(grid.columns, raster.columns());
    r.min = grid.min;
    r.max = grid.max;
  }
  r.gaps = how.gaps;
  std::free(grid.values);
  return r;
}

// Bit for bit, so that a NaN matches a NaN and nothing else.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(LoadRasterReduced, SaysAndDrawsWhatReadingWholeAndReducingDoes) {
  struct Case {
    int rows, columns;
    DrawnShape drawn;
    double gap_share;
  } cases[] = {
      {10, 10, {3, 4}, 0},          // uneven blocks
      {1, 9, {1, 2}, 0.2},          // one row
      {9, 1, {4, 1}, 0.2},          // one column
      {300, 500, {7, 499}, 0.01},   // blocks of one column, a few gaps
      {2000, 301, {2000, 150}, 0},  // rows kept, columns halved
      {613, 1000, {97, 333}, 0.5},  // many gaps
      {40, 30, {1, 1}, 0},          // all in one block
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-1e3f, 1e3f);
  std::uniform_real_distribution<double> coin(0, 1);
  for (const Case& c : cases) {
    std::vector<float> values(static_cast<size_t>(c.rows) * static_cast<size_t>(c.columns));
    for (float& v : values) v = coin(random) < c.gap_share ? kGap : value(random);
    for (bool concurrent : {false, true}) {
      for (unsigned threads : {1u, 6u}) {
        HeldRaster raster(c.rows, c.columns, values, concurrent);
        raster.notice_ = "Test: the first grid";
        const Loaded want = whole_then_reduced(raster, c.drawn, threads);
        const Loaded got = reduced_as_read(raster, c.drawn, threads);
        ASSERT_TRUE(want.ok);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.said, want.said) << c.rows << " x " << c.columns;
        EXPECT_EQ(got.gaps, want.gaps);
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
        EXPECT_TRUE(same_bits(got.values, want.values))
            << c.rows << " x " << c.columns << " as " << c.drawn.rows << " x " << c.drawn.columns;
      }
    }
  }
}

// Where the lowest or highest value is a zero, both zeros among the
// values, the range is the one reading one value after another gives.
TEST(LoadRasterReduced, AZeroAtAnEndOfTheRangeIsTheOneReadFirst) {
  std::mt19937 random(5);
  for (bool at_low : {true, false}) {
    for (float first : {-0.0f, 0.0f}) {
      std::vector<float> values(30 * 40);
      for (float& v : values)
        v = std::uniform_real_distribution<float>(0.5f, 1)(random) * (at_low ? 1 : -1);
      values[37] = first;
      values[500] = -first;
      values[901] = first;
      HeldRaster raster(30, 40, values, true);
      const Loaded want = whole_then_reduced(raster, {7, 9}, 3);
      const Loaded got = reduced_as_read(raster, {7, 9}, 3);
      ASSERT_TRUE(got.ok);
      EXPECT_EQ(got.said, want.said);
      EXPECT_EQ(std::signbit(at_low ? got.min : got.max), std::signbit(first));
      EXPECT_TRUE(same_bits(got.values, want.values));
    }
  }
}

TEST(LoadRasterReduced, AFlatGridIsDrawnAtTheBottomOfTheRange) {
  HeldRaster raster(4, 4, std::vector<float>(16, 3.0f), true);
  raster.failing_row_ = -1;
  const Loaded got = reduced_as_read(raster, {2, 2}, 2);
  ASSERT_TRUE(got.ok);
  EXPECT_TRUE(same_bits(got.values, std::vector<float>(4, 0.05f)));
}

// A block of gaps alone stays a gap; the others take their values.
TEST(LoadRasterReduced, ABlockOfGapsAloneStaysAGap) {
  HeldRaster raster(2, 4, {kGap, kGap, 1, kGap, kGap, kGap, kGap, 2}, true);
  const Loaded got = reduced_as_read(raster, {1, 2}, 1);
  ASSERT_TRUE(got.ok);
  EXPECT_TRUE(got.gaps);
  ASSERT_EQ(got.values.size(), 2u);
  EXPECT_TRUE(std::isnan(got.values[0]));
  EXPECT_EQ(got.values[1], 1.05f);
}

TEST(LoadRasterReduced, RefusesAGridWithNoValue) {
  HeldRaster raster(3, 3, std::vector<float>(9, kGap), true);
  const Loaded got = reduced_as_read(raster, {2, 2}, 3);
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.said.find("holds no value"), std::string::npos) << got.said;
}

// The first row that can not be read in the file's order is told as
// reading the grid whole tells it, with the rows it read it among and, on
// one thread, as many dots; on several, no more dots than that.
TEST(LoadRasterReduced, AFailedRowIsToldAsReadingWholeTellsIt) {
  struct Case {
    int rows, columns, failing;
    DrawnShape drawn;
  } cases[] = {
      {4000, 100, 3000, {1000, 50}},
      {4000, 100, 2621, {3071, 99}},  // its band of load_raster's begins before this one's
      {300, 9000, 299, {77, 4095}},   // the last row
      {300, 9000, 0, {77, 4095}},     // the first row
  };
  for (const Case& c : cases) {
    for (bool concurrent : {false, true}) {
      HeldRaster raster(c.rows, c.columns,
                        std::vector<float>(static_cast<size_t>(c.rows) * c.columns, 1.0f),
                        concurrent);
      raster.failing_row_ = c.failing;
      const Loaded want = whole_then_reduced(raster, c.drawn, 1);
      ASSERT_FALSE(want.ok);
      const Loaded alone = reduced_as_read(raster, c.drawn, 1);
      EXPECT_FALSE(alone.ok);
      EXPECT_EQ(alone.said, want.said) << c.failing;
      const Loaded many = reduced_as_read(raster, c.drawn, 8);
      EXPECT_FALSE(many.ok);
      const std::string told = want.said.substr(want.said.rfind('\n', want.said.size() - 2));
      ASSERT_GE(many.said.size(), told.size());
      EXPECT_EQ(many.said.substr(many.said.size() - told.size()), told);
      const auto dots = [](const std::string& said) {
        const size_t from = said.find("the file") + 8;
        return said.find_first_not_of('.', from) - from;
      };
      EXPECT_LE(dots(many.said), dots(want.said));
    }
  }
}

}  // namespace

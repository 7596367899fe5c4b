/*
 * Checks load_raster and value_range on rasters held in memory. The load helper runs one load,
 * gathers what it says and copies the values out before freeing the store, so the tests compare
 * plain strings and vectors. One test takes load_grid's report and store for the same floats as
 * the expected result; the others spell out what must come of gaps, a failed row or a notice.
 */
#include "raster_load.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <vector>

#include "viewer/read/grid_load.h"

namespace {

const float kGap = std::nanf("");

// A raster held in memory, read as a file's reader reads it; a row may be
// made to fail.
class HeldRaster : public RasterSource {
 public:
  HeldRaster(int rows, int columns, std::vector<float> values, bool concurrent = true)
      : rows_(rows), columns_(columns), values_(std::move(values)), concurrent_(concurrent) {}
  int rows() const override { return rows_; }
  int columns() const override { return columns_; }
  bool concurrent() const override { return concurrent_; }
  std::string notice() const override { return notice_; }
  bool read_rows(int first, int count, float* out, std::string* err) override {
    // The row is counted from 0 here and from 1 in the message, so 3000 is told as row 3001; the
    // default -1 lies in no band.
    if (failing_row_ >= first && failing_row_ < first + count) {
      *err = "Test: row " + std::to_string(failing_row_ + 1) + " is damaged";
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

struct Load {
  bool ok;
  std::string said;
  std::vector<float> values;
  bool gaps = false;
};

Load load(HeldRaster& raster, unsigned threads = 4) {
  Load result;
  LoadedGrid grid;
  RasterLoad how;
  // Appending needs no lock: while the parts run, only part 0 says anything.
  result.ok = load_raster(raster, "g.npy", [&](std::string_view s) { result.said += s; }, threads,
                          &grid, &how);
  if (result.ok)
    result.values.assign(grid.values, grid.values + grid.rows * grid.columns);
  result.gaps = how.gaps;
  // A refused load may still leave a store, so this runs either way; free accepts null.
  std::free(grid.values);
  return result;
}

// The same floats as a text grid give the same report and the same store.
TEST(LoadRaster, SaysAndStoresWhatTheTextGridOfTheSameValuesDoes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1e6f, 1e6f);
  // The 1 x 1 grid has no spread, so it takes the branch that writes 0.05 without rescaling.
  for (auto [rows, columns] : {std::pair{2, 3}, {1, 1}, {300, 7}, {3, 2000}}) {
    std::vector<float> values(static_cast<size_t>(rows * columns));
    std::ostringstream text;
    // Nine significant digits bring any float back from text unchanged, which the bytewise
    // comparison below depends on.
    text.precision(9);
    text << columns << ' ' << rows << '\n';
    for (float& v : values) {
      v = value(random);
      text << v << '\n';
    }
    TextSource source(text.str(), TextSource::kDosText);
    LoadedGrid text_grid;
    std::string text_said;
    ASSERT_TRUE(load_grid(source, "g.dat", [&](std::string_view s) { text_said += s; }, &text_grid));
    for (unsigned threads : {1u, 5u}) {
      HeldRaster raster(rows, columns, values);
      Load r = load(raster, threads);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.said, text_said) << rows << " x " << columns;
      EXPECT_FALSE(r.gaps);
      EXPECT_EQ(0, std::memcmp(r.values.data(), text_grid.values, values.size() * sizeof(float)));
    }
    std::free(text_grid.values);
  }
}

TEST(LoadRaster, GapsStayOutOfTheRangeAndStayGaps) {
  HeldRaster raster(2, 3, {kGap, 2, 3, 4, kGap, -6});
  Load r = load(raster);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.gaps);
  EXPECT_EQ(r.said,
            "     The size of file to read is 2 X 3\n"
            "     reading the file..\n\n\n"
            "     Maximum and minimum values are:  4.000000e+00,  -6.000000e+00\n\n");
  ASSERT_EQ(r.values.size(), 6u);
  EXPECT_TRUE(std::isnan(r.values[0]));
  EXPECT_TRUE(std::isnan(r.values[4]));
  // The range runs from -6 to 4, so 4 lands on the top of 0.05 to 1.05 and -6 on the bottom.
  EXPECT_FLOAT_EQ(r.values[3], 1.05f);
  EXPECT_FLOAT_EQ(r.values[5], 0.05f);
}

// Here max - min is 7 - 7 = 0, so each value becomes 0.05 and the NaN, unequal to itself, is
// passed over.
TEST(LoadRaster, AFlatGridWithGapsKeepsItsGaps) {
  HeldRaster raster(1, 4, {7, kGap, 7, 7});
  Load r = load(raster);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.values[0], 0.05f);
  EXPECT_TRUE(std::isnan(r.values[1]));
  EXPECT_EQ(r.values[3], 0.05f);
}

TEST(LoadRaster, RefusesAGridWithNoValue) {
  HeldRaster raster(2, 2, {kGap, kGap, kGap, kGap});
  Load r = load(raster);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.said.find("holds no value"), std::string::npos) << r.said;
}

// A row that can not be read is told with the file's name and the reader's
// reason, the first such row in the file's order whichever thread met it.
TEST(LoadRaster, AFailedRowIsToldAndNothingIsDrawn) {
  for (bool concurrent : {false, true}) {
    // At 100 columns a band is 262144 / 100 = 2621 rows, so row 3000 falls in the second of two
    // bands.
    HeldRaster raster(4000, 100, std::vector<float>(400000, 1.0f), concurrent);
    raster.failing_row_ = 3000;
    Load r = load(raster, 8);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.said.find("can not read file  g.npy: Test: row 3001 is damaged\n"),
              std::string::npos)
        << r.said.substr(r.said.size() - 80);
    // The rows read before it have their dots; none after it.
    const size_t from = r.said.find("the file") + 8;
    // The 8 skips "the file"; the newline that opens the failure message ends the run of dots.
    const size_t dots = r.said.find_first_not_of('.', from) - from;
    // A bound, not a count: 2621 dots if the first band was read, none if the failure stopped it
    // before it began.
    EXPECT_LE(dots, 3000u);
  }
}

TEST(LoadRaster, ANoticeIsSaidAfterTheSize) {
  HeldRaster raster(1, 2, {1, 2});
  raster.notice_ = "netCDF: showing height";
  Load r = load(raster);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.said.substr(0, r.said.find("     reading")),
            "     The size of file to read is 1 X 2\n     netCDF: showing height\n");
}

TEST(ValueRange, IgnoresGaps) {
  struct Case {
    std::vector<float> values;
    bool any, gaps;
    long double min, max;
  } cases[] = {
      {{}, false, false, 0, 0},
      {{kGap}, false, true, 0, 0},
      {{kGap, 3, kGap}, true, true, 3, 3},
      {{-1, 5, 2}, true, false, -1, 5},
      {{-INFINITY, 1}, true, false, -INFINITY, 1},
  };
  for (const Case& c : cases) {
    long double min = 0, max = 0;
    bool gaps = false;
    EXPECT_EQ(value_range(c.values.data(), c.values.size(), &min, &max, &gaps), c.any);
    EXPECT_EQ(gaps, c.gaps);
    // With no value the ends come back as infinity and -infinity, not the table's zeros, so they
    // are not compared.
    if (c.any) {
      EXPECT_EQ(min, c.min);
      EXPECT_EQ(max, c.max);
    }
  }
}

}  // namespace

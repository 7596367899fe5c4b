/*
 * Checks grid reading from whole texts: a header of columns then rows, then the values in row
 * order. Each value test passes its text through one helper, which reads the header, sizes the
 * store from it and runs the block scan on the same source, so the values start where the header
 * reads stopped. The tests then compare the store, the report and the count of row calls. Header
 * limits are tested apart, without reading values.
 */
#include "grid_values.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "parallel_scan.h"

namespace {

struct Grid {
  GridHeader header;
  std::vector<float> store;
  ValueReport report;
  int rows_begun = 0;
};

Grid load(const std::string& text) {
  Grid grid;
  TextSource source(text, TextSource::kDosText);
  grid.header = read_header(source);
  // A bad header returns early with an empty store and a default report, so the sizes below are 1
  // to 32767 each and their product cannot overflow.
  if (!header_is_valid(grid.header))
    return grid;
  size_t rows = grid.header.rows, columns = grid.header.columns;
  // None of the expected stores holds -1, so a place that was never written shows up in the
  // comparison.
  grid.store.assign(rows * columns, -1.0f);
  grid.report = read_values(source, grid.store.data(), rows, columns,
                            [&] { ++grid.rows_begun; });
  return grid;
}

TEST(GridValues, ThreeByTwoInEveryLayout) {
  for (const char* text : {"3 2\n1 2 3\n4 5 6\n", "3 2 1 2 3 4 5 6", "3\n2\n1\n2\n3\n4\n5\n6\n",
                           "3 2\r\n1 2 3\r\n4 5 6\r\n", "  3 2 1 2 3 4 5 6 7 8 junk"}) {
    SCOPED_TRACE(text);
    Grid grid = load(text);
    EXPECT_EQ(grid.header.columns, 3);
    EXPECT_EQ(grid.header.rows, 2);
    EXPECT_EQ(grid.store, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(grid.rows_begun, 2);
    EXPECT_TRUE(grid.report.complete);
    EXPECT_EQ(grid.report.read, 6u);
    EXPECT_EQ(grid.report.min, 1.0L);
    EXPECT_EQ(grid.report.max, 6.0L);
  }
}

// In the last case -2.5 begins right where 1.5 ends, with no white space between, so three values
// are read and 9 fills places 3 to 5.
TEST(GridValues, ShortFilesRepeatTheLastValueRead) {
  struct Case {
    const char* text;
    std::vector<float> store;
    size_t read;
  };
  const Case cases[] = {
      {"3 2 1 2 3 4", {1, 2, 3, 4, 4, 4}, 4},       // the file ends early
      {"3 2 1 2 abc 4 5 6", {1, 2, 2, 2, 2, 2}, 2},  // a word stops every later read
      {"3 2 1 2 3\x1a 4 5 6", {1, 2, 3, 3, 3, 3}, 3},  // Ctrl-Z ends the data
      {"3 2 1.5-2.5 9", {1.5f, -2.5f, 9, 9, 9, 9}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Grid grid = load(c.text);
    EXPECT_EQ(grid.store, c.store);
    EXPECT_FALSE(grid.report.complete);
    EXPECT_EQ(grid.report.read, c.read);
    EXPECT_EQ(grid.report.end_index, c.read);
    EXPECT_EQ(grid.rows_begun, 2);  // every row still begins, for its progress dot
  }
}

TEST(GridValues, NothingReadableAfterTheHeader) {
  Grid grid = load("2 2 x 1 2 3 4");
  EXPECT_EQ(grid.report.read, 0u);
  EXPECT_FALSE(grid.report.complete);
  EXPECT_EQ(grid.rows_begun, 2);
}

TEST(GridValues, NonFiniteValueStopsAtItsPlace) {
  // 1e39 is a well-formed number but lies above the largest float, about 3.4e38.
  for (const char* text : {"2 2 1 2 1e39 4", "2 2 1 2 -INF 4", "2 2 1 2 nan 4"}) {
    SCOPED_TRACE(text);
    Grid grid = load(text);
    EXPECT_TRUE(grid.report.non_finite);
    EXPECT_EQ(grid.report.end_index, 2u);  // row 1, column 0
  }
}

// A negative value shows that the maximum does not start at 0, which would outlast -3.5.
TEST(GridValues, FirstValueSetsBothEnds) {
  Grid grid = load("1 1 -3.5");
  EXPECT_EQ(grid.report.min, -3.5L);
  EXPECT_EQ(grid.report.max, -3.5L);
}

// 70000 must come back whole: cut to 16 bits it would be 4464 and pass as valid.
TEST(GridHeader, Validity) {
  struct Case {
    const char* text;
    int64_t columns, rows;
    bool valid;
  };
  const Case cases[] = {
      {"100 100", 100, 100, true},
      {"32767 1", 32767, 1, true},
      {"100.0 100.0", 100, 0, false},  // the point stops the second read
      {"", 0, 0, false},
      {"0 5", 0, 5, false},
      {"-3 5", -3, 5, false},
      {"32768 2", 32768, 2, false},
      {"abc", 0, 0, false},
      {"70000 1", 70000, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextSource source(c.text, TextSource::kDosText);
    GridHeader header = read_header(source);
    EXPECT_EQ(header.columns, c.columns);
    EXPECT_EQ(header.rows, c.rows);
    EXPECT_EQ(header_is_valid(header), c.valid);
  }
}

}  // namespace

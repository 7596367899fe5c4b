#include "strip_runs.h"

#include <gtest/gtest.h>

void PrintTo(const ByteRun& run, std::ostream* os) {
  *os << "{" << run.offset << ", " << run.into << ", " << run.bytes << "}";
}

namespace {

// 10 rows of 3 float columns (12 bytes a row) in strips of 4 rows (48
// bytes): the first two strips one after the other, the last apart.
StripLayout layout() { return {10, 3, 4, 4, 2000, 0, {100, 148, 1000}}; }

struct Case {
  const char* what;
  int first, count;
  std::vector<ByteRun> runs;
};

TEST(StripRuns, ReadsEachStripsPartMergingThoseThatFollowInTheFile) {
  const Case cases[] = {
      {"every row: the first two strips merge", 0, 10, {{100, 0, 96}, {1000, 96, 24}}},
      {"one row within a strip", 5, 1, {{100 + 48 + 12, 0, 12}}},
      {"across the strips that follow", 2, 4, {{124, 0, 48}}},
      {"across the gap", 7, 2, {{148 + 36, 0, 12}, {1000, 12, 12}}},
      {"the short last strip alone", 9, 1, {{1012, 0, 12}}},
      {"no rows", 3, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(strip_runs(layout(), c.first, c.count), c.runs) << c.what;
}

TEST(StripRuns, StripsOutOfOrderAreNotMerged) {
  const StripLayout backwards{4, 2, 2, 4, 300, 0, {200, 184}};
  EXPECT_EQ(strip_runs(backwards, 0, 4), (std::vector<ByteRun>{{200, 0, 16}, {184, 16, 16}}));
}

// A layout that holds the offsets of the later strips alone, as a read of
// the rows in them asks for.
TEST(StripRuns, TheOffsetsMayBeginAtALaterStrip) {
  const StripLayout later{10, 3, 4, 4, 2000, 1, {148, 1000}};
  EXPECT_EQ(strip_runs(later, 5, 5), (std::vector<ByteRun>{{160, 0, 36}, {1000, 36, 24}}));
}

// In layout(): strips of 48 bytes, the last holding two rows (24 bytes),
// in a file of 2000.
TEST(StripHoldsRows, AStripIsReadWhereItHoldsItsRowsWithinTheFile) {
  const struct {
    const char* what;
    int strip;
    uint64_t offset, size;
    bool holds;
  } cases[] = {
      {"a whole strip", 0, 100, 48, true},
      {"a strip never written", 1, 0, 48, false},
      {"a strip of no bytes", 1, 100, 0, false},
      {"a strip short of its rows", 1, 100, 47, false},
      {"a strip longer than its rows", 0, 100, 49, false},
      {"the last strip kept whole", 2, 1000, 48, true},
      {"the last strip holding its rows alone", 2, 1000, 24, true},
      {"the last strip short of its rows", 2, 1000, 23, false},
      {"a strip ending with the file", 0, 2000 - 48, 48, true},
      {"a strip beyond the file's end", 0, 2000 - 47, 48, false},
      {"the last strip's rows ending with the file", 2, 2000 - 24, 48, true},
      {"an offset past the file", 2, 2001, 24, false},
      {"an offset that wraps around", 0, UINT64_MAX - 10, 48, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strip_holds_rows(layout(), c.strip, c.offset, c.size), c.holds) << c.what;
}

}  // namespace

#include "profile_fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Which polygons the column fill takes: only those where every column is one
// run of pixels. Anything else must go to the scanline fill.
TEST(RowProfile, Recognised) {
  struct Case {
    const char* what;
    std::vector<int16_t> points;
    bool profile;
  };
  const Case cases[] = {
      {"a viewer row", {2, 9, 2, 5, 5, 3, 8, 6, 11, 2, 11, 9}, true},
      {"profile below its baseline", {0, 0, 0, 4, 3, 7, 6, 1, 6, 0}, true},
      {"one column: no width", {4, 9, 4, 2, 4, 9}, true},
      {"two columns", {1, 5, 1, 0, 9, 3, 9, 5}, true},
      {"fewer than three points", {1, 5, 1, 0}, false},
      {"a column repeated", {2, 9, 2, 5, 5, 3, 5, 6, 11, 2, 11, 9}, false},
      {"columns going back", {2, 9, 2, 5, 8, 3, 5, 6, 11, 2, 11, 9}, false},
      {"right to left", {11, 9, 11, 2, 8, 6, 5, 3, 2, 5, 2, 9}, false},
      {"left end not vertical", {1, 9, 2, 5, 5, 3, 11, 2, 11, 9}, false},
      {"right end not vertical", {2, 9, 2, 5, 5, 3, 11, 2, 12, 9}, false},
      {"ends at different heights", {2, 9, 2, 5, 5, 3, 11, 2, 11, 8}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_row_profile(c.points.size() / 2, c.points.data()), c.profile) << c.what;
}

}  // namespace

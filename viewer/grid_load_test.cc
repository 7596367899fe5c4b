#include "grid_load.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Load {
  bool ok;
  std::string said;
  std::vector<float> values;
};

Load load(const std::string& text) {
  TextSource source(text, TextSource::kDosText);
  Load result;
  LoadedGrid grid;
  result.ok = load_grid(source, "g.dat", [&](std::string_view s) { result.said += s; }, &grid);
  if (result.ok)
    result.values.assign(grid.values, grid.values + grid.rows * grid.columns);
  std::free(grid.values);
  return result;
}

TEST(LoadGrid, ThreeByTwoExample) {
  Load r = load("3 2\n1 2 3\n4 5 6\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.said,
            "     The size of file to read is 2 X 3\n"
            "     reading the file..\n\n\n"
            "     Maximum and minimum values are:  6.000000e+00,  1.000000e+00\n\n");
  EXPECT_EQ(r.values, (std::vector<float>{0.05f, 0.25f, 0.45f, 0.65f, 0.85f, 1.05f}));
}

TEST(LoadGrid, FailuresAreSaidNotEnded) {
  for (const char* text : {"", "0 3", "2 2 abc", "2 2 1 inf"}) {
    SCOPED_TRACE(text);
    Load r = load(text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.said.rfind("     The size of file to read is ", 0), 0u);
  }
}

}  // namespace

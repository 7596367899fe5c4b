#include "terminal_fit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  const char* what;
  int width, height;
  TerminalSize terminal;
  bool in_pixels;
  CellBox box;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, LargestBoxAtTheScreensShape) {
  const FitCase& c = GetParam();
  CellBox box = fit_picture(c.width, c.height, c.terminal, c.in_pixels);
  EXPECT_EQ(box, c.box) << c.what << ": " << box.left << "," << box.top << " " << box.columns
                        << "x" << box.rows;
}

// 640 x 480 is 4:3; symbol cells are 1:2, so 8 columns per 3 rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(
        FitCase{"wide terminal: the height decides", 640, 480, {200, 30, 0, 0}, false, {60, 0, 80, 30}},
        FitCase{"narrow terminal: the width decides", 640, 480, {100, 40, 0, 0}, false, {0, 1, 100, 38}},
        FitCase{"exact fit", 640, 480, {80, 30, 0, 0}, false, {0, 0, 80, 30}},
        FitCase{"no size known: 80 x 24", 640, 480, {0, 0, 0, 0}, false, {8, 0, 64, 24}},
        FitCase{"square cells from pixels", 640, 480, {100, 50, 1000, 500}, false, {16, 0, 67, 50}},
        FitCase{"pixels keep the last row free", 640, 480, {80, 25, 800, 500}, true, {8, 0, 64, 24}},
        FitCase{"pixels of a one-row terminal", 640, 480, {10, 1, 100, 20}, true, {3, 0, 3, 1}},
        FitCase{"a tall screen", 320, 1000, {80, 24, 0, 0}, false, {32, 0, 15, 24}},
        FitCase{"never below one cell", 8192, 320, {2, 2, 0, 0}, false, {0, 0, 2, 1}},
        FitCase{"pixel size below one per cell counts as none", 640, 480, {100, 40, 50, 20}, false,
                {0, 1, 100, 38}}));

TEST(CellPixels, FromTheReportedSizes) {
  EXPECT_EQ(cell_pixels({80, 24, 800, 480}), (CellPixels{10, 20}));
  EXPECT_EQ(cell_pixels({80, 24, 0, 480}), CellPixels{});
  EXPECT_EQ(cell_pixels({80, 24, 800, 0}), CellPixels{});
  EXPECT_EQ(cell_pixels({0, 0, 800, 480}), CellPixels{});
  EXPECT_EQ(cell_pixels({80, 24, 79, 480}), CellPixels{});
}

}  // namespace

/*
 * Checks the fitting arithmetic through a table of terminals with the exact box each must get,
 * then the cell size on its own. The table crosses known and unknown pixel sizes, pictures in
 * symbols and in pixels, and limits that do or do not bind, so one parameterised test covers how
 * these work together.
 */
#include "terminal_fit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  const char* what;
  int width, height;
  TerminalSize terminal;
  bool in_pixels;
  CellBox box;
  // Left out, it means no limit. A limit can only be turned into cells where the cell's pixel size
  // is known, so the row with a limit but no pixel sizes expects the same box as without one.
  PixelLimit limit = {};
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, LargestBoxAtTheScreensShape) {
  const FitCase& c = GetParam();
  // The whole box is compared, so centring is tested too: 3 of 10 columns leave 7 spare, and the
  // halving puts 3 on the left and 4 on the right.
  CellBox box = fit_picture(c.width, c.height, c.terminal, c.in_pixels, c.limit);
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
                {0, 1, 100, 38}},
        // xterm as a VT340 at 200 x 60 cells of 6 x 13: the whole height
        // would give 1020 x 767 pixels, more than its 1000 across; within
        // 1000 x 1000 the box is 996 x 741, centred in the whole terminal.
        FitCase{"beyond the pixel limit", 640, 480, {200, 60, 1200, 780}, true, {17, 1, 166, 57},
                kDefaultSixelLimit},
        FitCase{"within the pixel limit", 640, 480, {180, 54, 1080, 702}, true, {13, 0, 153, 53},
                kDefaultSixelLimit},
        FitCase{"a limit the terminal gave", 640, 480, {100, 30, 1000, 600}, true, {18, 2, 64, 24},
                {640, 480}},
        FitCase{"a limit high but narrow", 640, 480, {100, 30, 1000, 600}, true, {40, 10, 20, 8},
                {200, 5000}},
        FitCase{"a limit below one cell", 640, 480, {100, 30, 1000, 600}, true, {49, 14, 1, 1},
                {5, 5}},
        FitCase{"a limit without cell pixels", 640, 480, {100, 40, 0, 0}, false, {0, 1, 100, 38},
                {100, 100}}));

TEST(CellPixels, FromTheReportedSizes) {
  EXPECT_EQ(cell_pixels({80, 24, 800, 480}), (CellPixels{10, 20}));
  EXPECT_EQ(cell_pixels({80, 24, 0, 480}), CellPixels{});
  EXPECT_EQ(cell_pixels({80, 24, 800, 0}), CellPixels{});
  EXPECT_EQ(cell_pixels({0, 0, 800, 480}), CellPixels{});
  EXPECT_EQ(cell_pixels({80, 24, 79, 480}), CellPixels{});
}

}  // namespace

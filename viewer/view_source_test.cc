// The program's source drawing views with fewer rows than the grid's, for
// a device whose pixels are too coarse to set the grid's own rows apart.
#include "view_source.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

#include "graphics/raster/raster.h"
#include "plain_picture.h"
#include "grid_reduce.h"
#include "row_layout.h"
#include "wide_layout.h"

namespace {

std::vector<float> ripple(int rows, int columns) {
  return ripple_grid(rows, columns, 0.0011f, 0.05f);
}

Screen picture(const std::vector<float>& values, int rows, int columns, int width, int height,
               float scale) {
  return plain_picture(values, rows, columns, width, height, scale);
}

SurfaceView whole(Side from, int width, int height) {
  SurfaceView view;
  view.from = from;
  view.screen_width = width;
  view.screen_height = height;
  return view;
}

// The most rows and columns the screen sets two and one pixels apart, by
// the layout's own steps, never more than the first picture's; none asked
// where the first picture's own are far enough apart.
TEST(ViewSourceSeparated, TheMostRowsTheScreenSetsApart) {
  struct Case {
    int rows, columns;  // of the first picture, seen from the south
    Side from;
    int width, height;
    float scale;
    int want_rows, want_columns;
  };
  const Case cases[] = {
      {100, 100, Side::kSouth, 212, 160, 1.0f, 39, 100},  // 159 div 39 = 4, a step of 2
      {100, 100, Side::kSouth, 128, 96, 1.0f, 23, 63},    // columns a pixel apart too
      {100, 100, Side::kSouth, 212, 160, 2.0f, 19, 52},   // half the size: half the rows
      {10, 10, Side::kSouth, 212, 160, 1.0f, 0, 0},       // far enough apart already
      {30, 100, Side::kEast, 212, 160, 1.0f, 39, 30},     // the rows of the side seen
      {400, 400, Side::kSouth, 400, 300, 1.0f, 74, 199},
      {2, 3, Side::kSouth, 2, 4, 1.0f, 1, 1},             // at least one of each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " on " << c.width << "x"
                                    << c.height << " scale " << c.scale);
    const std::vector<float> grid(static_cast<size_t>(c.rows) * c.columns, 0.5f);
    ViewSource source({GridRef{grid.data(), c.rows, c.columns}}, c.scale, c.from, 1.0f);
    const SurfaceView got = source.separated(whole(c.from, c.width, c.height), 2, 1);
    EXPECT_EQ(got.rows, c.want_rows);
    EXPECT_EQ(got.columns, c.want_columns);
    EXPECT_EQ(got.screen_width, c.width);
    EXPECT_EQ(got.from, c.from);
    if (got.rows > 1 && got.rows < (crosswise(c.from) ? c.columns : c.rows)) {
      // The count is the edge: one row more would lie closer.
      EXPECT_GE(lay_out_wide(c.width - 1, c.height - 1, got.rows, 1, c.scale).stepy, 2);
      EXPECT_LT(lay_out_wide(c.width - 1, c.height - 1, got.rows + 1, 1, c.scale).stepy, 2);
    }
  }
}

// A view of fewer rows is the picture of the grid as read reduced to them
// by block maxima, as --rows draws it, and turned to the side; drawn again at
// the same count, and after another count, it is the same.
TEST(ViewSourceSeparated, FewerRowsDrawTheReducedGrid) {
  const int rows = 300, columns = 240;
  const std::vector<float> fine = ripple(rows, columns);
  std::vector<float> first(150 * 120);
  reduce_grid(fine.data(), rows, columns, first.data(), 150, 120, 1);
  ViewSource source({GridRef{fine.data(), rows, columns}, GridRef{first.data(), 150, 120}}, 1.0f,
                    Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(640, 480));
  const std::atomic<uint64_t> latest{0};
  for (Side from : {Side::kSouth, Side::kWest}) {
    SCOPED_TRACE(static_cast<int>(from));
    SurfaceView view = source.separated(whole(from, 212, 160), 2, 1);
    ASSERT_EQ(view.rows, 39);
    const bool across = crosswise(from);
    // Reduced seen from the south, then turned, as the program turns its
    // reduced first picture.
    const int drawn_columns = view.columns > 0 ? view.columns : (across ? 150 : 120);
    const int south_rows = across ? drawn_columns : view.rows;
    const int south_columns = across ? view.rows : drawn_columns;
    std::vector<float> south(static_cast<size_t>(view.rows) * drawn_columns);
    reduce_grid(fine.data(), rows, columns, south.data(), south_rows, south_columns, 1);
    std::vector<float> reduced(south.size());
    turn_grid(GridRef{south.data(), south_rows, south_columns}, from, reduced.data(), 1);
    const Screen want = picture(reduced, view.rows, drawn_columns, 212, 160, 1.0f);
    for (int pass = 0; pass < 2; ++pass) {
      Screen target{212, 160, std::vector<uint8_t>(212 * 160, 7)};
      ASSERT_TRUE(source.draw(view, target, latest, 0));
      EXPECT_EQ(target.pixels, want.pixels) << "pass " << pass;
      // Another count between the two passes.
      SurfaceView other = view;
      other.rows = 10;
      Screen scratch{212, 160, std::vector<uint8_t>(212 * 160, 0)};
      ASSERT_TRUE(source.draw(other, scratch, latest, 0));
      EXPECT_NE(scratch.pixels, want.pixels);
    }
  }
}

// Rows set two pixels apart leave open rows of the background between
// the outlines of a dense grid, where its first picture shrunk to as few
// pixels (each lit where any pixel it covers is) is nearly solid.
TEST(ViewSourceSeparated, DenseGridStaysOpen) {
  const int rows = 400, columns = 400, width = 212, height = 160;
  const std::vector<float> grid = ripple(rows, columns);
  ViewSource source({GridRef{grid.data(), rows, columns}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(1068, 801));
  const std::atomic<uint64_t> latest{0};
  const auto share = [](const Screen& s) {
    size_t lit = 0;
    for (uint8_t p : s.pixels)
      lit += p != 0;
    return static_cast<double>(lit) / static_cast<double>(s.pixels.size());
  };
  Screen first{1068, 801, std::vector<uint8_t>(1068 * 801, 0)};
  ASSERT_TRUE(source.draw(whole(Side::kSouth, 1068, 801), first, latest, 0));
  Screen shrunk{width, height, std::vector<uint8_t>(width * height, 0)};
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x)
      if (first.at(x, y) != 0)
        shrunk.pixels[static_cast<size_t>(y * height / first.height) * width +
                      static_cast<size_t>(x * width / first.width)] = 15;
  const SurfaceView apart = source.separated(whole(Side::kSouth, width, height), 2, 1);
  ASSERT_GT(apart.rows, 0);
  Screen dots{width, height, std::vector<uint8_t>(width * height, 0)};
  ASSERT_TRUE(source.draw(apart, dots, latest, 0));
  const double solid = share(shrunk), open = share(dots);
  RecordProperty("shrunk_lit", std::to_string(solid));
  RecordProperty("dots_lit", std::to_string(open));
  EXPECT_GT(open, 0.1);  // a picture, not a blank
  EXPECT_LT(open, 0.5);
  EXPECT_LT(open, solid * 0.7) << solid;
}

}  // namespace

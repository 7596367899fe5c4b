#include "view_draw.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

#include "graphics/raster/raster.h"
#include "plain_picture.h"
#include "row_layout.h"
#include "view_source.h"
#include "wide_layout.h"

namespace {

std::vector<float> ripple(int rows, int columns) {
  return ripple_grid(rows, columns, 0.07f, 0.3f);
}

// The ripple with gaps, as nodata leaves them: a round lake, the first
// columns of every third row, a whole row, and single places here and there.
std::vector<float> holed(int rows, int columns) {
  std::vector<float> v = ripple(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float dr = static_cast<float>(r) - static_cast<float>(rows) * 0.4f;
      const float dc = static_cast<float>(c) - static_cast<float>(columns) * 0.6f;
      const bool lake = dr * dr + dc * dc < static_cast<float>(rows * columns) * 0.02f;
      const bool edge = r % 3 == 0 && c < columns / 5;
      const bool row = r == rows / 2;
      const bool dot = (r * 7 + c * 13) % 29 == 0;
      if (lake || edge || row || dot)
        v[static_cast<size_t>(r) * columns + c] = std::nanf("");
    }
  return v;
}

Screen blank(int width, int height) {
  Screen s;
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<size_t>(width) * height, 0);
  return s;
}

Screen picture(const std::vector<float>& values, int rows, int columns, int width, int height,
               float scale = 1.0f) {
  return plain_picture(values, rows, columns, width, height, scale);
}

Screen crop(const Screen& s, int left, int top, int width, int height) {
  Screen out = blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int sx = x + left, sy = y + top;
      if (sx >= 0 && sy >= 0 && sx < s.width && sy < s.height)
        out.pixels[static_cast<size_t>(y) * width + x] = s.at(sx, sy);
    }
  return out;
}

bool never() { return false; }

Screen view_of(const std::vector<float>& values, int rows, int columns, const SurfaceView& view,
               int width, int height, float scale = 1.0f, float lift = 1.0f) {
  Screen target = blank(width, height);
  EXPECT_TRUE(draw_view(GridRef{values.data(), rows, columns}, 1.05f, lift, scale, view, target,
                        never));
  return target;
}

size_t lit(const Screen& s) {
  size_t n = 0;
  for (uint8_t p : s.pixels)
    n += p != 0;
  return n;
}

struct Case {
  int rows, columns, width, height;
  float scale;
};

// The whole view on a screen of some size is the picture drawn on a screen
// of that size, byte for byte: the first picture's size among them, and the
// larger ones a zoomed view is laid out on.
TEST(ViewDraw, WholeViewIsThePictureOfThatScreen) {
  const Case cases[] = {
      {100, 100, 640, 480, 1.0f},  {100, 100, 1280, 960, 1.0f}, {100, 100, 2000, 1500, 1.0f},
      {37, 53, 640, 480, 1.0f},    {60, 80, 1000, 750, 2.0f},   {60, 80, 900, 700, 0.5f},
      {1, 1, 640, 480, 1.0f},      {3, 200, 1600, 1200, 1.0f},
  };
  for (const Case& c : cases)
    for (const bool gapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " on " << c.width << "x"
                                      << c.height << " scale " << c.scale
                                      << (gapped ? " with gaps" : ""));
      const std::vector<float> values =
          gapped ? holed(c.rows, c.columns) : ripple(c.rows, c.columns);
      const Screen want = picture(values, c.rows, c.columns, c.width, c.height, c.scale);
      const SurfaceView view{Side::kSouth, 1.0f, c.width, c.height, 0, 0};
      const Screen got = view_of(values, c.rows, c.columns, view, c.width, c.height, c.scale);
      if (c.rows * c.columns > 1 || !gapped) {
        EXPECT_GT(lit(want), 0u);
      }
      EXPECT_EQ(got.pixels, want.pixels);
    }
}

// A part of the view is that part of the whole picture: the rows and
// columns left out change none of its pixels, whichever edge it lies on.
TEST(ViewDraw, PartIsTheCropOfTheWhole) {
  const int rows = 120, columns = 90, width = 2400, height = 1800;
  for (const bool gapped : {false, true}) {
    const std::vector<float> values = gapped ? holed(rows, columns) : ripple(rows, columns);
    const Screen whole = picture(values, rows, columns, width, height);
    struct Part {
      int left, top, width, height;
    };
    const Part parts[] = {{0, 0, 300, 200},     {700, 500, 320, 240},  {2200, 1650, 300, 200},
                          {1000, 0, 200, 300}, {-40, 900, 200, 100}, {1313, 1201, 1, 1},
                          {650, 20, 640, 480},  {300, 400, 200, 150}};
    for (const Part& p : parts) {
      SCOPED_TRACE(testing::Message() << p.left << "," << p.top << " " << p.width << "x"
                                      << p.height << (gapped ? " with gaps" : ""));
      const SurfaceView view{Side::kSouth, 1.0f, width, height, p.left, p.top};
      const Screen got = view_of(values, rows, columns, view, p.width, p.height);
      EXPECT_EQ(got.pixels, crop(whole, p.left, p.top, p.width, p.height).pixels);
    }
  }
}

// Split into stripes of columns, each drawn through rows of its own, a
// view is one stripe's picture byte for byte: whole and in parts, closer
// than the picture and beyond 16 bits, higher, and on targets narrower than
// the stripes asked for; with gaps too, whose pieces a stripe's edge cuts.
TEST(ViewDraw, StripesDrawWhatOneStripeDraws) {
  const int rows = 300, columns = 240;
  for (const bool gapped : {false, true}) {
    const std::vector<float> values = gapped ? holed(rows, columns) : ripple(rows, columns);
    struct Frame {
      int64_t screen_width, screen_height, left, top;
      int width, height;
      float lift;
    };
    const Frame frames[] = {
        {804, 603, 0, 0, 804, 603, 1.0f},          {2400, 1800, 700, 500, 640, 480, 1.0f},
        {9648, 7236, 4000, 3000, 1280, 960, 1.0f}, {48240, 36180, 33000, 20000, 640, 480, 1.0f},
        {2400, 1800, 900, 700, 333, 251, 2.5f},    {2400, 1800, 250, 700, 200, 300, 1.0f},
        {2400, 1800, 1000, 800, 40, 30, 1.0f},     {2400, 1800, 1000, 800, 1, 7, 1.0f},
    };
    for (const Frame& f : frames) {
      SCOPED_TRACE(testing::Message() << f.screen_width << "x" << f.screen_height << " at "
                                      << f.left << "," << f.top << " lift " << f.lift
                                      << (gapped ? " with gaps" : ""));
      const SurfaceView view{Side::kSouth, f.lift, f.screen_width, f.screen_height, f.left, f.top};
      const GridRef grid{values.data(), rows, columns};
      Screen one = blank(f.width, f.height);
      ASSERT_TRUE(draw_view(grid, 1.05f, f.lift, 1.0f, view, one, never));
      EXPECT_GT(lit(one), 0u);
      for (unsigned stripes : {2u, 3u, 7u, 16u}) {
        Screen striped = blank(f.width, f.height);
        std::fill(striped.pixels.begin(), striped.pixels.end(), uint8_t{9});
        ASSERT_TRUE(draw_view(grid, 1.05f, f.lift, 1.0f, view, striped, never, stripes));
        EXPECT_EQ(striped.pixels, one.pixels) << stripes << " stripes";
      }
    }
  }
}

// A newer view wanted while the stripes are drawn: every stripe gives up.
TEST(ViewDraw, StripesGiveUpForANewerView) {
  const std::vector<float> values = ripple(100, 100);
  Screen target = blank(640, 480);
  EXPECT_FALSE(draw_view(GridRef{values.data(), 100, 100}, 1.05f, 1.0f, 1.0f,
                         {Side::kSouth, 1.0f, 640, 480, 0, 0}, target, [] { return true; }, 4));
}

// Zoomed in on a screen larger than 16 bits reach, a view is the one on
// the same screen moved back by whole rows and columns: on a grid whose
// rows are all alike and whose columns repeat every 7, a view partly beyond
// x = 32767 on a screen of 16 times the first picture's is the view 100
// rows and 70 columns further back, where every coordinate fits in 16 bits.
TEST(ViewDraw, BeyondSixteenBitsAsWithin) {
  const int rows = 1000, columns = 3000;
  std::vector<float> values(static_cast<size_t>(rows) * columns);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = 0.05f + 0.01f * static_cast<float>(i % columns % 7);
  const float top = 0.11f;
  const int64_t w = 2668 * 16, h = 2001 * 16;
  const WideLayout l = lay_out_wide(w - 1, h - 1, rows, columns, 1.0f);
  ASSERT_EQ(l.stepx, 7);
  ASSERT_EQ(l.stepy, 16);
  // Rows 700 to about 800 reach the far view, columns about 2100 to 2450.
  const int64_t far_left = 33000, far_top = l.shift + 700 * l.stepy;
  const int64_t near_left = far_left - 100 * l.stepy - 70 * l.stepx;
  const int64_t near_top = far_top - 100 * l.stepy;
  ASSERT_LT(near_left + 640, 32767);
  const auto view = [&](int64_t left, int64_t top_edge) {
    Screen target = blank(640, 480);
    EXPECT_TRUE(draw_view(GridRef{values.data(), rows, columns}, top, 1.0f, 1.0f,
                          {Side::kSouth, 1.0f, w, h, left, top_edge}, target, never));
    return target;
  };
  const Screen far = view(far_left, far_top);
  EXPECT_GT(lit(far), 640u);
  EXPECT_EQ(far.pixels, view(near_left, near_top).pixels);
}

// The view from each side is the picture of the grid turned by hand, byte
// for byte, whether the grid is square or not.
TEST(ViewDraw, EachSideIsThePictureOfTheTurnedGrid) {
  const int rows = 23, columns = 31;
  const std::vector<float> grid = ripple(rows, columns);
  ViewSource source({GridRef{grid.data(), rows, columns}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(640, 480));
  const auto at = [&](int r, int c) { return grid[static_cast<size_t>(r) * columns + c]; };
  for (Side from : {Side::kSouth, Side::kEast, Side::kNorth, Side::kWest}) {
    SCOPED_TRACE(static_cast<int>(from));
    const bool across = crosswise(from);
    const int tr = across ? columns : rows, tc = across ? rows : columns;
    std::vector<float> turned(grid.size());
    for (int i = 0; i < tr; ++i)
      for (int j = 0; j < tc; ++j) {
        float v = 0;
        switch (from) {
          case Side::kSouth: v = at(i, j); break;
          case Side::kNorth: v = at(rows - 1 - i, columns - 1 - j); break;
          case Side::kEast: v = at(rows - 1 - j, i); break;
          case Side::kWest: v = at(j, columns - 1 - i); break;
        }
        turned[static_cast<size_t>(i) * tc + j] = v;
      }
    Screen target = blank(640, 480);
    std::atomic<uint64_t> latest{7};
    ASSERT_TRUE(source.draw(SurfaceView{from, 1.0f, 640, 480, 0, 0}, target, latest, 7));
    EXPECT_EQ(target.pixels, picture(turned, tr, tc, 640, 480).pixels);
  }
}

// A height other than the first picture's draws the values times it.
TEST(ViewDraw, HeightTimesTheValues) {
  const int rows = 40, columns = 50;
  const std::vector<float> grid = ripple(rows, columns);
  std::vector<float> doubled = grid;
  for (float& v : doubled)
    v *= 2.0f;
  ViewSource source({GridRef{grid.data(), rows, columns}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(640, 480));
  Screen target = blank(640, 480);
  std::atomic<uint64_t> latest{1};
  ASSERT_TRUE(source.draw(SurfaceView{Side::kSouth, 2.0f, 640, 480, 0, 0}, target, latest, 1));
  EXPECT_EQ(target.pixels, picture(doubled, rows, columns, 640, 480).pixels);
}

// A newer view wanted: the draw gives up.
TEST(ViewDraw, GivesUpForANewerView) {
  const std::vector<float> grid = ripple(100, 100);
  ViewSource source({GridRef{grid.data(), 100, 100}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(640, 480));
  Screen target = blank(640, 480);
  std::atomic<uint64_t> latest{2};
  EXPECT_FALSE(source.draw(SurfaceView{Side::kSouth, 1.0f, 640, 480, 0, 0}, target, latest, 1));
}

// A picture whose layout wraps round 16 bits has no views to draw.
TEST(ViewDraw, NoViewsOfAWrappedPicture) {
  const std::vector<float> grid = ripple(100, 100);
  ViewSource wrapped({GridRef{grid.data(), 100, 100}}, 0.01f, Side::kSouth, 1.0f);
  EXPECT_FALSE(wrapped.draws_views(640, 480));
  Screen target = blank(64, 48);
  std::atomic<uint64_t> latest{0};
  EXPECT_FALSE(wrapped.draw(SurfaceView{Side::kSouth, 1.0f, 640, 480, 0, 0}, target, latest, 0));
}

// A finer store is drawn from where the view's screen sets its rows and
// columns apart, the coarser one elsewhere.
TEST(ViewDraw, FinerStoreWhereTheScreenSetsItApart) {
  const std::vector<float> fine = ripple(400, 400), coarse = ripple(100, 100);
  ViewSource source({GridRef{fine.data(), 400, 400}, GridRef{coarse.data(), 100, 100}}, 1.0f,
                    Side::kSouth, 1.0f);
  EXPECT_EQ(source.level_for(SurfaceView{Side::kSouth, 1.0f, 640, 480, 0, 0}), 1u);
  EXPECT_EQ(source.level_for(SurfaceView{Side::kSouth, 1.0f, 801, 801, 0, 0}), 0u);
  EXPECT_EQ(source.level_for(SurfaceView{Side::kSouth, 1.0f, 800, 1201, 0, 0}), 1u);
  EXPECT_EQ(source.level_for(SurfaceView{Side::kSouth, 1.0f, 1201, 800, 0, 0}), 1u);
}

}  // namespace

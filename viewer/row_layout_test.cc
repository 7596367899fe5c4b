#include "row_layout.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

#include "viewer/read/scale_answer.h"

namespace {

struct Point {
  int16_t x, y;
  bool operator==(const Point&) const = default;
};

std::vector<Point> row(const SurfaceLayout& layout, int16_t y1, const std::vector<float>& values) {
  std::vector<int16_t> points(2 * (values.size() + 2), 12345);
  lay_out_row(layout, y1, values.data(), static_cast<int16_t>(values.size()), points.data());
  std::vector<Point> out;
  for (size_t i = 0; i < points.size(); i += 2)
    out.push_back({points[i], points[i + 1]});
  return out;
}

float scale_of(float answer) { return *scale_for_answer(answer, 8191); }

// 640 x 480, 100 x 100, answer 1: the figures worked out by hand.
TEST(RowLayout, WorkedExample) {
  SurfaceLayout layout = lay_out_surface(639, 479, 100, 100, 1.0f);
  EXPECT_EQ(layout.shift, 159);
  EXPECT_EQ(layout.stepx, 3);
  EXPECT_EQ(layout.stepy, 2);

  std::vector<float> values(100, 0.5f);
  values[0] = 0.05f;
  values[99] = 1.05f;
  std::vector<Point> first = row(layout, 0, values);
  ASSERT_EQ(first.size(), 102u);
  EXPECT_EQ(first[0], (Point{79, 159}));    // left end of the baseline
  EXPECT_EQ(first[1], (Point{79, 152}));    // 0.05 x 159 = 7.95 stands 7 up
  EXPECT_EQ(first[100], (Point{376, -7}));  // 1.05 x 159 = 166.9..., above the screen
  EXPECT_EQ(first[101], (Point{376, 159}));

  std::vector<Point> last = row(layout, 99, values);
  EXPECT_EQ(last[0], (Point{277, 357}));
  EXPECT_EQ(last[101], (Point{574, 357}));
  for (int c = 0; c < 100; ++c)
    EXPECT_EQ(last[1 + c].x, 277 + 3 * c);
}

TEST(RowLayout, SizesForOtherAnswers) {
  struct Case {
    float answer;
    int16_t shift, stepx, stepy;
  };
  const Case cases[] = {
      {0.5f, 79, 1, 1},
      {2.0f, 319, 6, 4},
      {0.1f, 15, 0, 0},
      {0.49f, 78, 1, 0},  // below 0.5 every row shares one baseline
      {0.33f, 52, 0, 0},  // below 1/3 every vertex of a row shares one x too
      {-1.0f, -159, -3, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SurfaceLayout layout = lay_out_surface(639, 479, 100, 100, scale_of(c.answer));
    EXPECT_EQ(layout.shift, c.shift);
    EXPECT_EQ(layout.stepx, c.stepx);
    EXPECT_EQ(layout.stepy, c.stepy);
  }
  // At answer 2 the last row's baseline runs off the right and bottom edges.
  SurfaceLayout big = lay_out_surface(639, 479, 100, 100, scale_of(2.0f));
  std::vector<Point> last = row(big, 99, std::vector<float>(100, 0.05f));
  EXPECT_EQ(last[0], (Point{555, 715}));
  EXPECT_EQ(last[101], (Point{1149, 715}));
}

TEST(RowLayout, DimensionsAndScreenShapes) {
  // More columns than pixels across: x div dim2 is 0 whatever the answer.
  EXPECT_EQ(lay_out_surface(639, 479, 10, 1000, 0.01f).stepx, 0);
  EXPECT_EQ(lay_out_surface(639, 479, 1000, 10, 0.01f).stepy, 0);
  // Taller than wide: the height unit comes from the width.
  EXPECT_EQ(lay_out_surface(479, 639, 100, 100, 1.0f).shift, 159);
}

TEST(RowLayout, OneColumnIsAStroke) {
  SurfaceLayout layout = lay_out_surface(639, 479, 5, 1, 1.0f);
  std::vector<Point> points = row(layout, 2, {1.05f});
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], points[2]);  // both ends of the baseline are one point
  EXPECT_EQ(points[1].x, points[0].x);
  EXPECT_LT(points[1].y, points[0].y);
}

TEST(RowLayout, ZeroStepsPutEveryRowOnOneBaseline) {
  SurfaceLayout layout{40, 0, 0};
  std::vector<Point> a = row(layout, 0, {0.05f, 1.05f});
  std::vector<Point> b = row(layout, 7, {0.05f, 1.05f});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[1].x, a[2].x);
}

TEST(RowLayout, QuantitiesWrapAt16Bits) {
  // Row 10000 at stepy 4 lies 40000 down, which wraps to -25536.
  SurfaceLayout layout{100, 1, 4};
  std::vector<Point> points = row(layout, 10000, {0.05f});
  EXPECT_EQ(points[0], (Point{int16_t(50 - 25536), int16_t(100 - 25536)}));
  // A height unit past 32767 wraps too.
  EXPECT_EQ(lay_out_surface(8191, 8191, 1, 1, 1.0f / 16).shift, int16_t(43685));
}

// Every point as its definition gives it, from the extended-precision
// product: for rows of small values, of values past 2^16 (one of them is
// enough to take the whole row the long way), not numbers and infinities,
// under steps and units that wrap.
TEST(RowLayout, EveryPointAsDefinedForAnyValues) {
  std::mt19937 random(11);
  const SurfaceLayout layouts[] = {{159, 3, 2}, {32767, 32767, -32768}, {-20000, -7, 31000}, {1, 0, 0}};
  const float specials[] = {65535.99f, 65536.0f, -65536.0f, 1e20f, -3e38f, INFINITY, -INFINITY, NAN};
  for (const SurfaceLayout& layout : layouts) {
    for (int kind = 0; kind < 3; ++kind) {
      std::uniform_real_distribution<float> pick(kind == 0 ? -1.1f : -70000.0f, kind == 0 ? 1.1f : 70000.0f);
      std::vector<float> values(37);
      for (float& v : values) v = pick(random);
      if (kind == 2)
        for (size_t k = 0; k < std::size(specials); ++k) values[3 * k + 1] = specials[k];
      for (int16_t y1 : {int16_t{0}, int16_t{5}, int16_t{32767}}) {
        SCOPED_TRACE("shift " + std::to_string(layout.shift) + ", kind " + std::to_string(kind) +
                     ", row " + std::to_string(y1));
        const std::vector<Point> got = row(layout, y1, values);
        const int16_t left = wrap16(layout.shift / 2);
        const int16_t y2 = wrap16(y1 * layout.stepy);
        for (size_t x1 = 0; x1 < values.size(); ++x1) {
          const int16_t x2 = wrap16(static_cast<int64_t>(x1) * layout.stepx);
          const int16_t tr = trunc16(static_cast<long double>(values[x1]) * layout.shift);
          ASSERT_EQ(got[x1 + 1], (Point{wrap16(left + y2 + x2), wrap16(layout.shift + y2 - tr)}))
              << "column " << x1 << ", value " << values[x1];
        }
        const int16_t last_x = wrap16(static_cast<int64_t>(values.size() - 1) * layout.stepx);
        EXPECT_EQ(got.front(), (Point{wrap16(left + y2), wrap16(layout.shift + y2)}));
        EXPECT_EQ(got.back(), (Point{wrap16(left + last_x + y2), wrap16(layout.shift + y2)}));
      }
    }
  }
}

// The exact points: the heights before truncation, the rest as laid out;
// within a pixel of the points even where they wrap.
TEST(RowLayout, ExactPointsAreTheHeightsBeforeTruncation) {
  struct Case {
    float answer;
    std::vector<float> values;
  };
  const Case cases[] = {
      {1.0f, {0.05f, 0.5f, 1.05f, 0.3333f}},
      {0.7f, {0.9f, 0.0625f}},
      {300.0f, {1.05f, 0.06f, 0.77f}},  // heights beyond 16 bits wrap
      {1.0f, {-2.5f, 0.0f}},            // truncated toward zero from below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const SurfaceLayout layout = lay_out_surface(639, 479, 100, 100, scale_of(c.answer));
    const int16_t n = static_cast<int16_t>(c.values.size());
    std::vector<int16_t> points(2 * (c.values.size() + 2));
    std::vector<double> exact(points.size(), -1);
    lay_out_row(layout, 7, c.values.data(), n, points.data());
    lay_out_row_exact(layout, c.values.data(), n, points.data(), exact.data());
    for (size_t i = 0; i < points.size(); ++i) {
      const bool vertex_y = i % 2 == 1 && i > 1 && i + 1 < points.size();
      if (!vertex_y) {
        EXPECT_EQ(exact[i], points[i]) << i;
        continue;
      }
      const double height = static_cast<double>(c.values[i / 2 - 1]) * layout.shift;
      EXPECT_LT(std::fabs(exact[i] - points[i]), 1.0) << i;
      EXPECT_DOUBLE_EQ(points[i] - exact[i], height - std::trunc(height)) << i;
    }
  }
  // Unwrapped, the exact y is the baseline less the height itself.
  const SurfaceLayout layout = lay_out_surface(639, 479, 100, 100, 1.0f);
  const float value = 0.05f;
  int16_t points[6];
  double exact[6];
  lay_out_row(layout, 3, &value, 1, points);
  lay_out_row_exact(layout, &value, 1, points, exact);
  EXPECT_DOUBLE_EQ(exact[3], 159 + 3 * 2 - double{value} * 159);
}

TEST(Trunc16, TowardZeroKeepingLow16Bits) {
  EXPECT_EQ(trunc16(159.67L), 159);
  EXPECT_EQ(trunc16(-2.9L), -2);
  EXPECT_EQ(trunc16(65536.0L + 5), 5);
  EXPECT_EQ(trunc16(32768.0L), -32768);
  EXPECT_EQ(trunc16(1e30L), 0);  // no 64-bit integer: the integer indefinite
  EXPECT_EQ(trunc16(__builtin_nanl("")), 0);
}

}  // namespace

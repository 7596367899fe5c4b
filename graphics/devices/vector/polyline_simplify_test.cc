// Simplification against the line it stands for: within the tolerance each
// way, exact at tolerance 0.
#include "polyline_simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

Polylines of(const std::vector<std::vector<float>>& lines) {
  Polylines out;
  for (const std::vector<float>& line : lines) {
    out.xy.insert(out.xy.end(), line.begin(), line.end());
    out.ends.push_back(static_cast<uint32_t>(out.points()));
  }
  return out;
}

std::vector<float> line_of(const Polylines& lines, size_t line) {
  return {lines.xy.begin() + 2 * static_cast<ptrdiff_t>(lines.begin_of(line)),
          lines.xy.begin() + 2 * static_cast<ptrdiff_t>(lines.ends[line])};
}

double segment_distance(double px, double py, const float* a, const float* b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double length = dx * dx + dy * dy;
  const double t = length > 0 ? std::clamp(((px - a[0]) * dx + (py - a[1]) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(px - a[0] - t * dx, py - a[1] - t * dy);
}

// The farthest that any point of polyline `from`, sampled finely along its
// segments, lies from polyline `to`.
double farthest(const std::vector<float>& from, const std::vector<float>& to) {
  double worst = 0;
  for (size_t i = 0; i + 2 < from.size() || i == 0; i += 2) {
    const size_t j = std::min(i + 2, from.size() - 2);
    for (int step = 0; step <= 16; ++step) {
      const double f = step / 16.0;
      const double px = from[i] + (from[j] - from[i]) * f, py = from[i + 1] + (from[j + 1] - from[i + 1]) * f;
      double nearest = HUGE_VAL;
      for (size_t k = 0; k + 2 < to.size() || k == 0; k += 2) {
        const size_t l = std::min(k + 2, to.size() - 2);
        nearest = std::min(nearest, segment_distance(px, py, &to[k], &to[l]));
        if (k + 2 >= to.size()) break;
      }
      worst = std::max(worst, nearest);
    }
    if (i + 2 >= from.size()) break;
  }
  return worst;
}

TEST(PolylineSimplify, ZeroToleranceDropsOnlyPointsOnTheLine) {
  struct Case {
    const char* name;
    std::vector<float> line;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"straight run", {0, 0, 1, 0, 2, 0, 5, 0}, {0, 0, 5, 0}},
      {"diagonal at half pixels", {0.5f, 0.5f, 1.5f, 1.5f, 3, 3, 7.5f, 7.5f}, {0.5f, 0.5f, 7.5f, 7.5f}},
      {"a corner stays", {0, 0, 4, 0, 4, 3, 4, 9}, {0, 0, 4, 0, 4, 9}},
      // On the line but beyond its ends: the line turns back and is kept.
      {"turning back", {0, 0, 6, 0, 3, 0}, {0, 0, 6, 0, 3, 0}},
      {"off by a hair", {0, 0, 3, 0.001f, 6, 0}, {0, 0, 3, 0.001f, 6, 0}},
      // Closed, its ends the same point: every other point is off it.
      {"closed square", {0, 0, 4, 0, 4, 4, 0, 4, 0, 0}, {0, 0, 4, 0, 4, 4, 0, 4, 0, 0}},
      {"closed, a point on a side", {0, 0, 2, 0, 4, 0, 4, 4, 0, 0}, {0, 0, 4, 0, 4, 4, 0, 0}},
      {"a point", {2, 3}, {2, 3}},
      {"a segment", {2, 3, 2, 3}, {2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Polylines out = simplified(of({c.line}), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(line_of(out, 0), c.expected);
  }
}

// Random walks in half-pixel steps, as the visible outlines are: simplified
// within half a pixel, no point of either is further than that from the
// other, and the ends stay.
TEST(PolylineSimplify, StaysWithinTheToleranceBothWays) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-3, 3);
  for (const double tolerance : {0.5, 1.0, 2.5}) {
    std::vector<std::vector<float>> lines;
    for (int n = 0; n < 40; ++n) {
      std::vector<float> line = {100, 100};
      const int points = 2 + n % 30;
      for (int i = 1; i < points; ++i)
        line.insert(line.end(), {line[line.size() - 2] + 0.5f * static_cast<float>(step(random)) + 1,
                                 line[line.size() - 1] + 0.5f * static_cast<float>(step(random))});
      lines.push_back(line);
    }
    const Polylines in = of(lines);
    const Polylines out = simplified(in, tolerance);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_LT(out.points(), in.points());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << ", line " << i);
      const std::vector<float> got = line_of(out, i);
      ASSERT_GE(got.size(), 4u);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2, lines[i].begin()));
      EXPECT_TRUE(std::equal(got.end() - 2, got.end(), lines[i].end() - 2));
      EXPECT_LE(farthest(lines[i], got), tolerance + 1e-6);
      EXPECT_LE(farthest(got, lines[i]), tolerance + 1e-6);
    }
  }
}

// Random walks of the given numbers of points.
std::vector<std::vector<float>> walks(const std::vector<int>& points, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> step(-3, 3);
  std::vector<std::vector<float>> lines(points.size());
  for (size_t line = 0; line < lines.size(); ++line) {
    float x = 0, y = 0;
    for (int i = 0; i < points[line]; ++i) {
      x += step(random);
      y += step(random);
      lines[line].insert(lines[line].end(), {x, y});
    }
  }
  return lines;
}

// Enough polylines to be shared out among threads, as many points each or
// a few far longer than the rest (the shares cut by points, some holding
// one line alone, some many): each comes out as it does simplified alone,
// in its place.
TEST(PolylineSimplify, ManyPolylinesEachAsAlone) {
  std::vector<int> uneven;
  for (int i = 0; i < 3000; ++i) uneven.push_back(i % 500 == 7 ? 60000 : 2 + i % 37);
  const std::vector<std::vector<int>> cases = {std::vector<int>(4000, 40), uneven};
  for (const std::vector<int>& points : cases) {
    const std::vector<std::vector<float>> lines = walks(points, 5);
    const Polylines all = simplified(of(lines), 0.5);
    ASSERT_EQ(all.size(), lines.size());
    for (size_t line = 0; line < lines.size(); ++line)
      ASSERT_EQ(line_of(all, line), line_of(simplified(of({lines[line]}), 0.5), 0)) << line;
  }
}

}  // namespace

#include "column_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "profile_fill.h"

namespace {

// Whether pixel (x, y) is inside the closed polygon by the even-odd rule,
// counted straight from its edges: an odd number of those crossing scanline
// y (min(ya, yb) <= y < max(ya, yb)) cross it at or left of x.
bool inside(const std::vector<int16_t>& p, int64_t x, int64_t y) {
  const size_t n = p.size() / 2;
  bool odd = false;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + 1 == n ? 0 : i + 1;
    int64_t xa = p[2 * i], ya = p[2 * i + 1], xb = p[2 * j], yb = p[2 * j + 1];
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    if (y < ya || y >= yb) continue;
    if (xa * (yb - ya) + (y - ya) * (xb - xa) <= x * (yb - ya)) odd = !odd;
  }
  return odd;
}

// Built by appending: GCC 12 at -O3 takes "[" + std::to_string(...), which
// inserts in front of a temporary, for an overlapping copy (-Wrestrict).
std::string run_text(int64_t top, int64_t bottom) {
  std::string text = "[";
  text += std::to_string(top);
  text += ", ";
  text += std::to_string(bottom);
  text += ")";
  return text;
}

// Column by column, the scanlines of a viewport `rows` tall that the count
// finds inside: "-" for none, "[top, bottom)" for one run, and "split" for
// more than one, which no row profile may have.
std::string counted(const std::vector<int16_t>& p, int32_t columns, int32_t rows) {
  std::string out;
  for (int32_t x = 0; x < columns; ++x) {
    int32_t top = -1, bottom = -1, runs = 0;
    for (int32_t y = 0; y < rows; ++y) {
      if (!inside(p, x, y)) continue;
      if (y != bottom) {
        ++runs;
        top = y;
      }
      bottom = y + 1;
    }
    out += std::to_string(x) + ": " + (runs == 0 ? "-" : runs == 1 ? run_text(top, bottom) : "split") +
           "\n";
  }
  return out;
}

// The same from the computed span and runs: the columns outside the span
// have none. The buffers have a guard at each end, which must stay as it is.
std::string computed(const std::vector<int16_t>& p, int32_t columns, int32_t rows) {
  const size_t n = p.size() / 2;
  const ColumnSpan span = profile_columns(n, p.data(), columns);
  const int32_t width = std::max(0, span.to - span.from);
  constexpr int16_t kGuard = 0x5A5A;
  std::vector<int16_t> top(static_cast<size_t>(width) + 2, kGuard);
  std::vector<int16_t> bottom = top;
  profile_column_runs(n, p.data(), span, rows, top.data() + 1, bottom.data() + 1);
  std::string out;
  if (top.front() != kGuard || top.back() != kGuard || bottom.front() != kGuard ||
      bottom.back() != kGuard)
    out += "written outside the span\n";
  for (int32_t x = 0; x < columns; ++x) {
    std::string run = "-";
    if (x >= span.from && x < span.to) {
      const int16_t t = top[static_cast<size_t>(x - span.from) + 1];
      const int16_t b = bottom[static_cast<size_t>(x - span.from) + 1];
      if (t != b) run = run_text(t, b);
    }
    out += std::to_string(x) + ": " + run + "\n";
  }
  return out;
}

// Small profiles worked out by hand from their edges: the span, then the run
// of each of its columns.
TEST(ColumnRuns, WorkedExamples) {
  struct Case {
    const char* what;
    std::vector<int16_t> points;
    int32_t columns;
    int32_t rows;
    ColumnSpan span;
    std::vector<std::pair<int16_t, int16_t>> runs;
  };
  const Case cases[] = {
      // Up 2 over 3 from (2, 5), down 3 over 3 from (5, 3), up 4 over 3 from
      // (8, 6); baseline 9.
      {"above its baseline",
       {2, 9, 2, 5, 5, 3, 8, 6, 11, 2, 11, 9},
       14,
       11,
       {2, 11},
       {{5, 9}, {5, 9}, {4, 9}, {4, 9}, {5, 9}, {6, 9}, {6, 9}, {5, 9}, {4, 9}}},
      {"cut at the viewport's right and bottom",
       {2, 9, 2, 5, 5, 3, 8, 6, 11, 2, 11, 9},
       7,
       7,
       {2, 7},
       {{5, 7}, {5, 7}, {4, 7}, {4, 7}, {5, 7}}},
      {"starting left of the viewport, its first edge cut",
       {-2, 9, -2, 5, 1, 3, 4, 6, 7, 2, 7, 9},
       14,
       11,
       {0, 7},
       {{4, 9}, {4, 9}, {5, 9}, {6, 9}, {6, 9}, {5, 9}, {4, 9}}},
      // Down 3 over 3 from (0, 4), up 6 over 3 from (3, 7); baseline 0.
      {"below its baseline",
       {0, 0, 0, 4, 3, 7, 6, 1, 6, 0},
       8,
       9,
       {0, 6},
       {{0, 5}, {0, 6}, {0, 7}, {0, 7}, {0, 5}, {0, 3}}},
      {"one column: no width", {4, 9, 4, 2, 4, 9}, 8, 11, {4, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t n = c.points.size() / 2;
    ASSERT_TRUE(is_row_profile(n, c.points.data()));
    const ColumnSpan span = profile_columns(n, c.points.data(), c.columns);
    EXPECT_EQ(span.from, c.span.from);
    EXPECT_EQ(span.to, c.span.to);
    std::vector<int16_t> top(c.runs.size()), bottom(c.runs.size());
    profile_column_runs(n, c.points.data(), c.span, c.rows, top.data(), bottom.data());
    std::vector<std::pair<int16_t, int16_t>> runs;
    for (size_t i = 0; i < top.size(); ++i) runs.emplace_back(top[i], bottom[i]);
    EXPECT_EQ(runs, c.runs);
  }
}

struct CountCase {
  std::string what;
  std::vector<int16_t> points;
  int32_t columns;
  int32_t rows;
};

void expect_as_counted(const CountCase& c) {
  SCOPED_TRACE(testing::Message() << c.what << ", " << c.columns << " x " << c.rows);
  ASSERT_TRUE(is_row_profile(c.points.size() / 2, c.points.data()));
  ASSERT_EQ(computed(c.points, c.columns, c.rows), counted(c.points, c.columns, c.rows));
}

// Profiles at the ends of the 16-bit range, where the differences between
// points no longer fit in 16 bits, and viewports that cut into long edges.
TEST(ColumnRuns, FarProfilesAsCounted) {
  std::vector<int16_t> wrapped = {0, 32767};
  for (int16_t x = 0; x < 30; ++x) {
    wrapped.push_back(x);
    wrapped.push_back(x % 2 == 0 ? -32768 : 32767);
  }
  wrapped.push_back(29);
  wrapped.push_back(32767);
  const CountCase cases[] = {
      {"one edge across the whole range, going down",
       {-32768, 32767, -32768, -32768, 32767, 32767, 32767, 32767},
       40,
       45},
      {"one edge across the whole range, going up through the viewport",
       {-32768, -32768, -32768, 32767, 32767, -32700, 32767, -32768},
       40,
       40},
      {"heights wrapped: neighbours at opposite ends of the range", wrapped, 32, 20},
      {"baseline at the bottom end, a profile near the viewport",
       {3, 32767, 3, 12, 9, -4, 15, 20, 22, 7, 22, 32767},
       25,
       24},
      {"baseline at the top end, a profile near the viewport",
       {3, -32768, 3, 12, 9, -4, 15, 20, 22, 7, 22, -32768},
       25,
       24},
      {"long edge from far left cut by the viewport",
       {-32768, 3, -32768, 20, 5, -9, 12, 18, 12, 3},
       15,
       22},
      {"long shallow edge stepped across a wide viewport",
       {-32768, 3000, -32768, 1600, 32767, 1, 32767, 3000},
       3000,
       850},
      {"steep edge of 65534 over 65535 stepped column by column",
       {-32768, 32767, -32768, -32768, 32767, 32766, 32767, 32767},
       300,
       350},
      {"wholly left of the viewport", {-60, 5, -60, 1, -55, 9, -50, 2, -50, 5}, 10, 12},
      {"wholly right of the viewport", {50, 5, 50, 1, 55, 9, 60, 2, 60, 5}, 10, 12},
      {"ends at the viewport's edges", {0, 6, 0, 1, 4, 9, 10, 2, 10, 6}, 10, 12},
      {"a viewport one pixel wide and tall", {-3, 4, -3, -5, 5, 3, 5, 4}, 1, 1},
  };
  for (const CountCase& c : cases) expect_as_counted(c);
}

// Random profiles: vertices near the viewport, anywhere in 16 bits or at the
// ends of the range, close together or far apart, level edges now and then,
// in viewports from none to 80 columns wide.
TEST(ColumnRuns, RandomProfilesAsCounted) {
  std::mt19937 rng(23);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int16_t ends[] = {-32768, -32767, 32766, 32767};
  for (int round = 0; round < 600; ++round) {
    const int32_t columns = pick(0, 80);
    const int32_t rows = pick(1, 40);
    const auto y_value = [&]() -> int16_t {
      switch (pick(0, 5)) {
        case 0: return ends[pick(0, 3)];
        case 1: return static_cast<int16_t>(pick(-32768, 32767));
        default: return static_cast<int16_t>(pick(-8, rows + 8));
      }
    };
    CountCase c{"round " + std::to_string(round), {}, columns, rows};
    const int16_t base = y_value();
    int x = 0;
    switch (pick(0, 4)) {
      case 0: x = -32768 + pick(0, 5); break;
      case 1: x = pick(-3000, -10); break;
      default: x = pick(-20, columns + 5);
    }
    c.points = {static_cast<int16_t>(x), base};
    const int vertices = pick(1, 30);
    for (int v = 0; v < vertices && x <= 32767; ++v) {
      c.points.push_back(static_cast<int16_t>(x));
      c.points.push_back(v > 0 && pick(0, 5) == 0 ? c.points[c.points.size() - 2] : y_value());
      x += pick(0, 5) == 0 ? pick(100, 40000) : pick(1, 6);
    }
    c.points.push_back(c.points[c.points.size() - 2]);
    c.points.push_back(base);
    expect_as_counted(c);
  }
}

}  // namespace

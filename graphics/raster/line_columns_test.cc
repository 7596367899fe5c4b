#include "line_columns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "raster.h"

namespace {

// The run draw_line leaves in column x of the screen, "-" for none and
// "split" for more than one.
std::string drawn_run(const Screen& s, int x) {
  std::string out = "-";
  int lo = -1, hi = -2, runs = 0;
  for (int y = 0; y < s.height; ++y) {
    if (s.at(x, y) == 0) continue;
    if (y != hi + 1) {
      ++runs;
      lo = y;
    }
    hi = y;
  }
  if (runs > 1) return "split";
  if (runs == 1) out = std::to_string(lo) + ".." + std::to_string(hi);
  return out;
}

// The run at(x) gives, cut to scanlines 0 to rows - 1, after moving the line
// by (-ox, -oy).
std::string computed_run(const LineColumns& line, int64_t x, int64_t ox, int64_t oy, int rows) {
  const ScanRun r = line.at(x + ox);
  const int64_t lo = std::max<int64_t>(r.lo - oy, 0), hi = std::min<int64_t>(r.hi - oy, rows - 1);
  if (lo > hi) return "-";
  return std::to_string(lo) + ".." + std::to_string(hi);
}

void expect_as_drawn(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t ox, int64_t oy,
                     int width, int height) {
  SCOPED_TRACE(testing::Message() << "(" << ax << ", " << ay << ") to (" << bx << ", " << by
                                  << ") seen from (" << ox << ", " << oy << ")");
  Screen s{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
  draw_line(s, {0, 0, width - 1, height - 1}, static_cast<int>(ax - ox), static_cast<int>(ay - oy),
            static_cast<int>(bx - ox), static_cast<int>(by - oy), 1);
  const LineColumns line(ax, ay, bx, by);
  for (int x = 0; x < width; ++x) {
    ASSERT_EQ(computed_run(line, x, ox, oy, height), drawn_run(s, x)) << "column " << x;
    if (x + ox < line.first_x() || x + ox > line.last_x()) {
      ASSERT_EQ(drawn_run(s, x), "-") << "column " << x << " outside the line's columns";
    }
  }
}

TEST(LineColumns, WorkedExamples) {
  struct Case {
    const char* what;
    int64_t ax, ay, bx, by;
    int64_t x;
    ScanRun run;
  };
  const Case cases[] = {
      {"a single point", 3, 4, 3, 4, 3, {4, 4}},
      {"beside a single point", 3, 4, 3, 4, 4, {0, -1}},
      {"vertical, given upward", 2, 9, 2, 1, 2, {1, 9}},
      {"horizontal", 1, 5, 8, 5, 6, {5, 5}},
      {"shallow: one pixel, the half rounding down the screen", 0, 0, 4, 1, 2, {1, 1}},
      {"shallow: before the half", 0, 0, 4, 1, 1, {0, 0}},
      {"diagonal, x major", 0, 0, 3, 3, 2, {2, 2}},
      {"steep: first column to the half", 0, 0, 1, 4, 0, {0, 1}},
      {"steep: the half goes to the next column", 0, 0, 1, 4, 1, {2, 4}},
      {"steep going left, traced from the top: the half stays", 1, 0, 0, 4, 1, {0, 2}},
      {"steep going left, the rest", 1, 0, 0, 4, 0, {3, 4}},
      {"steep from its lower end: traced from the top all the same", 0, 4, 1, 0, 1, {0, 2}},
      {"steep, three columns", 0, 0, 2, 9, 1, {3, 6}},
      {"left of the line", 5, 0, 9, 20, 4, {0, -1}},
      {"right of the line", 5, 0, 9, 20, 10, {0, -1}},
  };
  for (const Case& c : cases) {
    const ScanRun got = LineColumns(c.ax, c.ay, c.bx, c.by).at(c.x);
    const bool empty = got.lo > got.hi, want_empty = c.run.lo > c.run.hi;
    EXPECT_EQ(empty, want_empty) << c.what;
    if (!empty && !want_empty) {
      EXPECT_EQ(got.lo, c.run.lo) << c.what;
      EXPECT_EQ(got.hi, c.run.hi) << c.what;
    }
  }
  // The worked examples agree with the drawing.
  for (const Case& c : cases) expect_as_drawn(c.ax, c.ay, c.bx, c.by, -2, -2, 16, 26);
}

TEST(LineColumns, RandomLinesAsDrawn) {
  std::mt19937 rng(21);
  const auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };
  for (int round = 0; round < 3000; ++round) {
    // Short and long, steep and shallow lines, near the screen or reaching
    // far past it, up to a 16-bit coordinate moved by a viewport's corner.
    const int64_t reach = round % 3 == 0 ? 40 : round % 3 == 1 ? 400 : 32768 + 8192;
    const int64_t ax = pick(-reach, reach), ay = pick(-reach, reach);
    int64_t bx = pick(-reach, reach), by = pick(-reach, reach);
    if (round % 7 == 0) bx = ax + pick(-3, 3);  // nearly vertical
    if (round % 11 == 0) by = ay + pick(-3, 3);  // nearly level
    // Seen through a window somewhere along the line.
    const int64_t t = pick(0, 16);
    const int64_t ox = ax + (bx - ax) * t / 16 - pick(0, 40);
    const int64_t oy = ay + (by - ay) * t / 16 - pick(0, 30);
    expect_as_drawn(ax, ay, bx, by, ox, oy, 48, 40);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

#include "line_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What each() passes for columns from to to, as "x:lo..hi" in column order,
// and what at() gives for the same columns where the line has pixels.
std::string walked(const LineColumns& line, int64_t from, int64_t to) {
  std::vector<std::pair<int64_t, ScanRun>> runs;
  line.each(from, to, [&](int64_t x, int64_t lo, int64_t hi) { runs.push_back({x, {lo, hi}}); });
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [x, r] : runs)
    out += std::to_string(x) + ":" + std::to_string(r.lo) + ".." + std::to_string(r.hi) + " ";
  return out;
}
std::string asked(const LineColumns& line, int64_t from, int64_t to) {
  std::string out;
  for (int64_t x = from; x <= to; ++x) {
    if (x < line.first_x() || x > line.last_x()) continue;
    const ScanRun r = line.at(x);
    out += std::to_string(x) + ":" + std::to_string(r.lo) + ".." + std::to_string(r.hi) + " ";
  }
  return out;
}

TEST(LineColumns, WalkGivesEachColumnAsAsked) {
  // Every line between points of a small square, walked over every window
  // of columns around it: each slope and direction, the exact halves, the
  // ends, and walks that start inside the line.
  for (int64_t ax = -4; ax <= 4; ++ax)
    for (int64_t ay = -4; ay <= 4; ++ay)
      for (int64_t bx = -4; bx <= 4; ++bx)
        for (int64_t by = -4; by <= 4; ++by) {
          const LineColumns line(ax, ay, bx, by);
          for (int64_t from = -5; from <= 5; ++from)
            for (int64_t to = from - 1; to <= 5; ++to) {
              ASSERT_EQ(walked(line, from, to), asked(line, from, to))
                  << "(" << ax << ", " << ay << ") to (" << bx << ", " << by << "), columns "
                  << from << " to " << to;
            }
        }
}

TEST(LineColumns, WalkOfLongLinesAsAsked) {
  // Long and steep lines, far out, walked from a column inside them: the
  // carried quotients over many columns, and the first column's division.
  std::mt19937 rng(5);
  const auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };
  for (int round = 0; round < 2000; ++round) {
    const int64_t reach = round % 2 ? 40000 : (int64_t{1} << 28) - 1;
    const int64_t ax = pick(-reach, reach), ay = pick(-reach, reach);
    int64_t bx = pick(-reach, reach), by = pick(-reach, reach);
    if (round % 3 == 0) bx = ax + pick(-9, 9);  // steep
    if (round % 5 == 0) by = ay + pick(-9, 9);  // shallow
    const LineColumns line(ax, ay, bx, by);
    const int64_t from = std::min(ax, bx) + pick(-2, 5), to = from + pick(0, 60);
    ASSERT_EQ(walked(line, from, to), asked(line, from, to))
        << "(" << ax << ", " << ay << ") to (" << bx << ", " << by << "), columns " << from
        << " to " << to;
    const int64_t back = std::max(ax, bx) - pick(0, 60);
    ASSERT_EQ(walked(line, back, back + 70), asked(line, back, back + 70))
        << "(" << ax << ", " << ay << ") to (" << bx << ", " << by << "), columns " << back
        << " on";
  }
}

}  // namespace

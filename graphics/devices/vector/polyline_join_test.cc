// Joining polylines end to end: which ends meet, in which direction the
// pieces are carried on, and that no point is lost.
#include "polyline_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Line = std::vector<float>;

Polylines of(const std::vector<Line>& lines) {
  Polylines out;
  for (const Line& line : lines) {
    out.xy.insert(out.xy.end(), line.begin(), line.end());
    out.ends.push_back(static_cast<uint32_t>(out.points()));
  }
  return out;
}

std::vector<Line> lines_of(const Polylines& lines) {
  std::vector<Line> out;
  for (size_t line = 0; line < lines.size(); ++line)
    out.emplace_back(lines.xy.begin() + 2 * static_cast<ptrdiff_t>(lines.begin_of(line)),
                     lines.xy.begin() + 2 * static_cast<ptrdiff_t>(lines.ends[line]));
  return out;
}

TEST(PolylineJoin, CarriesPiecesOnWhereTheirEndsMeet) {
  struct Case {
    const char* name;
    std::vector<Line> in;
    float reach;
    std::vector<Line> expected;
  };
  const Case cases[] = {
      {"the same point, said once", {{0, 0, 5, 0}, {5, 0, 5, 4}}, 1, {{0, 0, 5, 0, 5, 4}}},
      {"a neighbouring pixel's end", {{0, 0, 5, 0}, {5.5f, 0.5f, 9, 0.5f}}, 1,
       {{0, 0, 5, 0, 5.5f, 0.5f, 9, 0.5f}}},
      {"met at its last point, turned round", {{0, 0, 5, 0}, {9, 1, 6, 1}}, 1, {{0, 0, 5, 0, 6, 1, 9, 1}}},
      {"carried back from the first's start", {{5, 0, 9, 0}, {0, 0, 4, 0}}, 1,
       {{0, 0, 4, 0, 5, 0, 9, 0}}},
      {"out of reach", {{0, 0, 5, 0}, {6.5f, 0, 9, 0}}, 1, {{0, 0, 5, 0}, {6.5f, 0, 9, 0}}},
      {"no reach", {{0, 0, 5, 0}, {5, 0, 5, 4}}, -1, {{0, 0, 5, 0}, {5, 0, 5, 4}}},
      // The nearer of two ends in reach is taken; the other carries on after.
      {"the nearest first", {{0, 0, 5, 0}, {6, 0, 8, 0}, {5, 0.5f, 5, 3}}, 1,
       {{0, 0, 5, 0, 5, 0.5f, 5, 3}, {6, 0, 8, 0}}},
      {"a polyline of no points is dropped", {{0, 0, 1, 1}, {}, {1, 1, 2, 2}}, 1, {{0, 0, 1, 1, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines_of(joined(of(c.in), c.reach)), c.expected);
  }
}

// Many short pieces of neighbouring rows, as a dense surface's are: far
// fewer lines, every point kept, each joined step within reach.
TEST(PolylineJoin, KeepsEveryPointAndJoinsOnlyWithinReach) {
  std::vector<Line> pieces;
  for (int row = 0; row < 50; ++row)
    for (int piece = 0; piece < 20; ++piece) {
      const float x = static_cast<float>(7 * piece + row % 3), y = static_cast<float>(row);
      pieces.push_back({x, y, x + 2.5f, y + 0.5f, x + 4, y});
    }
  const Polylines in = of(pieces);
  const Polylines out = joined(in, 1);
  EXPECT_LT(out.size(), in.size() / 4);
  std::vector<float> before = in.xy, after = out.xy;
  EXPECT_EQ(after.size(), before.size());
  // As pairs: the same points, whatever the order.
  std::vector<std::pair<float, float>> a, b;
  for (size_t i = 0; i < before.size(); i += 2) a.emplace_back(before[i], before[i + 1]);
  for (size_t i = 0; i < after.size(); i += 2) b.emplace_back(after[i], after[i + 1]);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // A step that is no piece's own is a join, within reach.
  for (size_t line = 0; line < out.size(); ++line)
    for (size_t i = out.begin_of(line) + 1; i < out.ends[line]; ++i) {
      const float dx = std::abs(out.xy[2 * i] - out.xy[2 * i - 2]);
      const float dy = std::abs(out.xy[2 * i + 1] - out.xy[2 * i - 1]);
      const bool own = (dx == 2.5f || dx == 1.5f) && dy == 0.5f;
      EXPECT_TRUE(own || std::max(dx, dy) <= 1.0f) << dx << " " << dy;
    }
}

}  // namespace

#include "stacked_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "profile_fill.h"
#include "raster.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;  // no colour, so every pixel drawn shows

using Polygon = std::vector<int16_t>;

Screen make_screen(int width, int height) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, kUntouched)};
}

// Where two screens differ first, or "" where they do not.
std::string first_difference(const Screen& got, const Screen& want) {
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (got.at(x, y) != want.at(x, y))
        return "at (" + std::to_string(x) + ", " + std::to_string(y) + "): " +
               std::to_string(got.at(x, y)) + " for " + std::to_string(want.at(x, y));
  return "";
}

// The rows drawn one after another in painter's order, and held and drawn
// front to back on `threads` threads (0: as the draw chooses), from the
// same screen (told that it is all `under`, where given). Their pictures
// must be the same pixel for pixel.
void expect_as_painted(const std::vector<Polygon>& rows, Screen start, const Viewport& clip,
                       const FillStyle& style, uint8_t outline, unsigned threads,
                       std::optional<uint8_t> under = std::nullopt) {
  Screen want = start;
  for (const Polygon& p : rows)
    fill_polygon(want, clip, p.size() / 2, p.data(), style, outline);
  StackedRows held;
  for (const Polygon& p : rows) {
    ASSERT_TRUE(StackedRows::holds(p.size() / 2, p.data()));
    ASSERT_TRUE(held.joins(clip, style, outline, p.size() / 2));
    ASSERT_TRUE(held.push(clip, style, outline, p.size() / 2, p.data()));
  }
  held.draw(start, threads, under);
  EXPECT_TRUE(held.empty());
  ASSERT_EQ(first_difference(start, want), "");
}

FillStyle random_style(std::mt19937& rng) {
  FillStyle style{{}, static_cast<uint8_t>(rng() % 16), static_cast<uint8_t>(rng() % 16)};
  const int kind = static_cast<int>(rng() % 3);
  for (uint8_t& row : style.pattern)
    row = kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<uint8_t>(rng());
  return style;
}

TEST(StackedRows, HoldsRowsOfSimpleColumns) {
  struct Case {
    const char* what;
    Polygon points;
    bool held;
  };
  const Case cases[] = {
      {"a row profile", {2, 9, 2, 5, 5, 3, 8, 6, 11, 2, 11, 9}, true},
      {"one column", {4, 9, 4, 2, 4, 9}, true},
      {"a row of no width", {4, 9, 4, 2, 4, 7, 4, 1, 4, 9}, true},
      {"one point", {4, 9}, true},
      {"two points on a vertical", {4, 9, 4, -3}, true},
      {"no points", {}, false},
      {"a triangle", {1, 1, 13, 1, 1, 9}, false},
      {"columns going back", {2, 9, 2, 5, 8, 3, 5, 6, 11, 2, 11, 9}, false},
      {"right to left", {11, 9, 11, 2, 8, 6, 5, 3, 2, 5, 2, 9}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StackedRows::holds(c.points.size() / 2, c.points.data()), c.held) << c.what;
}

// The survey's one pass (and is_row_profile, which shares its look along
// the points) against its questions asked one at a time, of random polygons
// whose coordinates repeat often (so that vertical runs, level steps and
// dropped ends all come up), short and long.
TEST(StackedRows, SurveyAnswersAsEachQuestionWould) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20000; ++trial) {
    const size_t n = trial % 3 == 0 ? 1 + rng() % 6 : 1 + rng() % 300;
    const int kind = static_cast<int>(rng() % 4);
    Polygon p(2 * n);
    const int16_t x0 = static_cast<int16_t>(rng() % 5 - 2);
    const int16_t step = static_cast<int16_t>(rng() % 4);
    for (size_t i = 0; i < n; ++i) {
      int16_t x = kind == 0   ? x0                                              // no width
                  : kind == 1 ? static_cast<int16_t>(x0 + step * static_cast<int16_t>(i))  // even
                              : static_cast<int16_t>(rng() % 7 - 3);            // anything
      if (kind == 3) x = static_cast<int16_t>(x0 + i + (rng() % 9 == 0));      // nearly even
      p[2 * i] = x;
      p[2 * i + 1] = static_cast<int16_t>(rng() % 2 ? rng() % 5 : rng());
    }
    if (n >= 3 && rng() % 2) {  // drop the ends to one baseline, as a row profile does
      p[0] = p[2];
      p[2 * n - 2] = p[2 * n - 4];
      p[2 * n - 1] = p[1];
    }
    bool vertical = true;
    for (size_t i = 0; i < n; ++i) vertical = vertical && p[2 * i] == p[0];
    // A row profile, written out: vertical ends down to one baseline, and
    // the points between strictly left to right.
    bool profile = n >= 3 && p[0] == p[2] && p[2 * n - 2] == p[2 * n - 4] && p[1] == p[2 * n - 1];
    for (size_t i = 1; profile && i + 2 < n; ++i) profile = p[2 * i + 2] > p[2 * i];
    ASSERT_EQ(is_row_profile(n, p.data()), profile) << "trial " << trial;
    const bool holds = vertical || profile;
    const StackedRows::Survey s = StackedRows::survey(n, p.data());
    ASSERT_EQ(s.holds, holds) << "trial " << trial;
    int32_t lo = p[1], hi = p[1];
    for (size_t i = 0; i < n; ++i) {
      lo = std::min<int32_t>(lo, p[2 * i + 1]);
      hi = std::max<int32_t>(hi, p[2 * i + 1]);
    }
    ASSERT_EQ(s.y_lo, lo) << "trial " << trial;
    ASSERT_EQ(s.y_hi, hi) << "trial " << trial;
    if (!holds) continue;
    bool even = !vertical;
    for (size_t i = 2; even && i + 1 < n; ++i) even = p[2 * i] - p[2 * i - 2] == p[4] - p[2];
    const auto want = vertical ? StackedRows::Shape::kVertical
                      : even   ? StackedRows::Shape::kEven
                               : StackedRows::Shape::kPoints;
    ASSERT_EQ(s.shape, want) << "trial " << trial;
    if (even) {
      ASSERT_EQ(s.step, p[4] - p[2]) << "trial " << trial;
    }
  }
}

TEST(StackedRows, OnlyRowsDrawnAlikeJoin) {
  const Polygon row = {2, 9, 2, 5, 5, 3, 8, 6, 11, 2, 11, 9};
  const Viewport clip{0, 0, 39, 29};
  const FillStyle style{{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};
  StackedRows held;
  EXPECT_TRUE(held.joins(clip, style, 15, 6)) << "anything joins none";
  ASSERT_TRUE(held.push(clip, style, 15, 6, row.data()));
  EXPECT_TRUE(held.joins(clip, style, 15, 6));
  EXPECT_FALSE(held.joins({1, 0, 39, 29}, style, 15, 6)) << "another viewport";
  EXPECT_FALSE(held.joins(clip, {{0, 0, 0, 0, 0, 0, 0, 1}, 15, 0}, 15, 6)) << "another pattern";
  EXPECT_FALSE(held.joins(clip, {{0, 0, 0, 0, 0, 0, 0, 0}, 14, 0}, 15, 6)) << "another fill colour";
  EXPECT_FALSE(held.joins(clip, {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 1}, 15, 6)) << "another back colour";
  EXPECT_FALSE(held.joins(clip, style, 14, 6)) << "another outline colour";
  held.drop();
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(held.joins({1, 0, 39, 29}, style, 14, 6));
}

TEST(StackedRows, RoomIsBounded) {
  // The longest rows the viewer draws: while they join, what is held stays
  // within the room, and it runs out long before the 32767 rows of a grid.
  Polygon row = {0, 100};
  for (int i = 0; i < 32767; ++i) {
    row.push_back(static_cast<int16_t>(i));
    row.push_back(static_cast<int16_t>(i % 90));
  }
  row.push_back(32766);
  row.push_back(100);
  const size_t n = row.size() / 2;
  const Viewport clip{0, 0, 99, 99};
  const FillStyle style{{}, 15, 0};
  StackedRows held;
  size_t rows = 0;
  while (held.joins(clip, style, 15, n) && rows < 32767) {
    ASSERT_TRUE(held.push(clip, style, 15, n, row.data()));
    ASSERT_LE(held.held_bytes(), StackedRows::kRoom);
    ++rows;
  }
  EXPECT_GE(rows, 1u);
  EXPECT_LT(rows, 32767u);
}

// Random stacks of row profiles and rows of no width, on screens narrower
// and wider than a band of columns, through viewports anywhere on them,
// with profiles above, below and across their baselines, edges level, steep
// and far off, vertices out at the ends of the 16-bit range, and patterns.
TEST(StackedRows, RandomRowsAsPainted) {
  std::mt19937 rng(29);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 500; ++round) {
    const int width = pick(0, 2) == 0 ? 64 * pick(1, 3) : pick(1, 200);
    const int height = pick(1, 60);
    Viewport clip{pick(0, width - 1), pick(0, height - 1), 0, 0};
    clip.right = pick(clip.left - (round % 17 == 0), width - 1);  // now and then empty
    clip.bottom = pick(clip.top, height - 1);
    if (round % 4 == 0) clip = {0, 0, width - 1, height - 1};
    const bool far = round % 8 == 7;
    const auto y_value = [&] {
      return static_cast<int16_t>(far && pick(0, 3) == 0 ? (pick(0, 1) ? 32767 : -32768)
                                                         : pick(-10, height + 10));
    };
    std::vector<Polygon> rows;
    const int count = pick(1, 25);
    for (int r = 0; r < count; ++r) {
      const int16_t base = y_value();
      int x = far && pick(0, 2) == 0 ? -32768 + pick(0, 5) : pick(-30, width + 5);
      Polygon p = {static_cast<int16_t>(x), base};
      if (pick(0, 5) == 0) {
        // No width: points up and down one vertical.
        for (int k = pick(0, 4); k > 0; --k) {
          p.push_back(static_cast<int16_t>(x));
          p.push_back(y_value());
        }
        rows.push_back(p);
        continue;
      }
      // Columns evenly spaced, as the viewer's are, or not.
      const int columns = pick(1, 50);
      const int even = pick(0, 1) ? (far && pick(0, 1) ? pick(1000, 9000) : pick(1, 9)) : 0;
      for (int c = 0; c < columns && x <= 32767; ++c) {
        p.push_back(static_cast<int16_t>(x));
        p.push_back(pick(0, 5) == 0 && c > 0 ? p[p.size() - 2] : y_value());
        x += even ? even : far && pick(0, 4) == 0 ? pick(1000, 30000) : pick(1, 9);
      }
      p.push_back(p[p.size() - 2]);
      p.push_back(base);
      rows.push_back(p);
    }
    Screen start = make_screen(width, height);
    for (uint8_t& c : start.pixels)
      if (pick(0, 3) == 0) c = static_cast<uint8_t>(pick(0, 15));
    const FillStyle style = random_style(rng);
    const uint8_t outline = static_cast<uint8_t>(pick(0, 15));
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << width << " x " << height);
    for (unsigned threads : {1u, 3u}) {
      expect_as_painted(rows, start, clip, style, outline, threads);
      if (HasFatalFailure()) return;
    }
  }
}

// Surfaces as the viewer lays them out: each row lower and further right,
// profiles that rise and fall, steps across and down of every size, none
// included, so that rows hide one another, on screens of several bands.
TEST(StackedRows, SurfacesAsPainted) {
  std::mt19937 rng(31);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 120; ++round) {
    const int width = pick(60, 300), height = pick(40, 200);
    const int step_x = pick(0, 4), step_y = pick(0, 3), shift = pick(5, height);
    const int columns = pick(1, 80), count = pick(1, 80);
    const double wave = pick(1, 30) / 10.0;
    std::vector<Polygon> rows;
    for (int r = 0; r < count; ++r) {
      const int16_t base = static_cast<int16_t>(shift + r * step_y);
      const int left = shift / 2 + r * step_y;
      Polygon p = {static_cast<int16_t>(left), base};
      for (int c = 0; c < columns; ++c) {
        const double v = 0.55 + 0.5 * std::sin(wave * c * r / 40.0);
        p.push_back(static_cast<int16_t>(left + c * step_x));
        p.push_back(static_cast<int16_t>(base - static_cast<int>(v * shift)));
      }
      p.push_back(static_cast<int16_t>(left + (columns - 1) * step_x));
      p.push_back(base);
      rows.push_back(p);
    }
    const Viewport clip = round % 3 == 0
                              ? Viewport{0, 0, width - 1, height - 1}
                              : Viewport{pick(0, 20), pick(0, 20), width - 1 - pick(0, 20),
                                         height - 1 - pick(0, 20)};
    Screen start = make_screen(width, height);
    const FillStyle style = round % 2 ? FillStyle{{}, 15, 0} : random_style(rng);
    SCOPED_TRACE(testing::Message() << "round " << round << ", steps " << step_x << ", " << step_y);
    for (unsigned threads : {0u, 1u, 4u}) {
      expect_as_painted(rows, start, clip, style, 15, threads);
      if (HasFatalFailure()) return;
    }
    // On a screen all of one colour, and told so, as a screen just cleared:
    // the pixels that would be painted in it are left as they are.
    for (const uint8_t under : {style.back_colour, style.fill_colour, uint8_t{15}}) {
      Screen plain = start;
      std::fill(plain.pixels.begin(), plain.pixels.end(), under);
      expect_as_painted(rows, plain, clip, style, 15, round % 2 ? 4u : 1u, under);
      if (HasFatalFailure()) return;
    }
  }
}

// push_many against push: the rows push() holds in turn of `rows` (all of
// n points) on a stack that holds `before` already, until the first that
// does not hold, join or take the shape of the first; push_many must hold
// the same many, kept so that the pictures and the memory are the same, on
// any number of threads.
void expect_many_as_each(const std::vector<Polygon>& before, const std::vector<Polygon>& rows,
                         unsigned threads, const FillStyle& style = {{}, 15, 0}) {
  const Viewport clip{0, 0, 199, 99};
  const size_t n = rows.front().size() / 2;
  StackedRows each, many;
  for (const Polygon& p : before) {
    ASSERT_TRUE(each.push(clip, {{}, 15, 0}, 15, p.size() / 2, p.data()));
    ASSERT_TRUE(many.push(clip, {{}, 15, 0}, 15, p.size() / 2, p.data()));
  }
  size_t want = 0;
  for (const Polygon& p : rows) {
    const StackedRows::Survey survey = StackedRows::survey(n, p.data());
    if (!survey.holds || !each.joins(clip, style, 15, n) ||
        survey.shape != StackedRows::survey(n, rows[0].data()).shape)
      break;
    ASSERT_TRUE(each.push(clip, style, 15, n, p.data()));
    ++want;
  }
  std::vector<std::atomic<int>> laid(rows.size());
  const size_t got = many.push_many(clip, style, 15, rows.size(), n,
                                    [&](size_t i, int16_t* points) {
                                      laid[i].fetch_add(1);
                                      std::copy(rows[i].begin(), rows[i].end(), points);
                                    },
                                    threads);
  ASSERT_EQ(got, want);
  for (size_t i = 0; i < got; ++i) EXPECT_GE(laid[i].load(), 1) << "row " << i << " never laid out";
  EXPECT_EQ(many.held_bytes(), each.held_bytes());
  Screen a = make_screen(200, 100), b = make_screen(200, 100);
  each.draw(a, 1);
  many.draw(b, 1);
  ASSERT_EQ(first_difference(b, a), "");
}

// Evenly spaced profiles of `columns` columns, row r lower and further right.
std::vector<Polygon> surface(int count, int columns, int step = 2) {
  std::vector<Polygon> rows;
  for (int r = 0; r < count; ++r) {
    const auto base = static_cast<int16_t>(40 + r % 50);
    Polygon p = {static_cast<int16_t>(r % 60), base};
    for (int c = 0; c < columns; ++c) {
      p.push_back(static_cast<int16_t>(r % 60 + step * c));
      p.push_back(static_cast<int16_t>(base - 5 - (c * (r + 3)) % 31));
    }
    p.push_back(p[p.size() - 2]);
    p.push_back(base);
    rows.push_back(p);
  }
  return rows;
}

TEST(StackedRows, ManyHeldAsEachInTurn) {
  // The same n points as the surface's rows, of other kinds.
  const auto vertical = [](int x, int n) {
    Polygon p;
    for (int i = 0; i < n; ++i) {
      p.push_back(static_cast<int16_t>(x));
      p.push_back(static_cast<int16_t>(10 + (i * 7) % 40));
    }
    return p;
  };
  const auto backwards = [](Polygon p) {
    std::swap(p[4], p[6]);  // its second and third columns out of order
    return p;
  };
  const auto uneven = [](Polygon p) {
    p[2 * 3] = static_cast<int16_t>(p[2 * 3] + 1);  // a column off its step
    return p;
  };
  struct Case {
    const char* what;
    int at;  // where the odd row goes, -1 for none
    int kind;  // 0: not held, 1: of no width, 2: columns not evenly spaced
  };
  const Case cases[] = {
      {"all held", -1, 0},
      {"the first not held", 0, 0},
      {"one not held among the first alone", 3, 0},
      {"one not held just past them", 8, 0},
      {"one not held far in", 150, 0},
      {"the last not held", 299, 0},
      {"a row of no width far in", 120, 1},
      {"a row of no width first", 0, 1},
      {"a row unevenly spaced far in", 200, 2},
  };
  for (const Case& c : cases) {
    std::vector<Polygon> rows = surface(300, 40);
    const int n = static_cast<int>(rows[0].size() / 2);
    if (c.at >= 0)
      rows[c.at] = c.kind == 0 ? backwards(rows[c.at]) : c.kind == 1 ? vertical(c.at, n)
                                                                    : uneven(rows[c.at]);
    for (unsigned threads : {0u, 1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
      expect_many_as_each({}, rows, threads);
      if (HasFatalFailure()) return;
      // After rows held already, of another shape.
      expect_many_as_each({vertical(7, 5), surface(1, 9, 3)[0]}, rows, threads);
      if (HasFatalFailure()) return;
    }
  }
  // Rows of no width alone, and rows drawn unlike those held, which join
  // none of them.
  std::vector<Polygon> columns;
  for (int r = 0; r < 100; ++r) columns.push_back(vertical(r, 12));
  expect_many_as_each({}, columns, 4);
  expect_many_as_each(surface(3, 40), surface(50, 40), 4, {{}, 14, 0});
}

TEST(StackedRows, ManyHeldWithinTheRoom) {
  // Rows of 16386 points: the room holds about a thousand, as push would.
  const std::vector<Polygon> rows = surface(1100, 16384, 1);
  expect_many_as_each({}, rows, 6);
  StackedRows held;
  const size_t n = rows[0].size() / 2;
  const size_t got = held.push_many({0, 0, 199, 99}, {{}, 15, 0}, 15, rows.size(), n,
                                    [&](size_t i, int16_t* points) {
                                      std::copy(rows[i].begin(), rows[i].end(), points);
                                    });
  EXPECT_GT(got, 0u);
  EXPECT_LT(got, rows.size());
  EXPECT_LE(held.held_bytes(), StackedRows::kRoom);
}

}  // namespace

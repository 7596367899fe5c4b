// The dense area against the pixels it is made of: its loops, filled by
// the even-odd rule at the pixels' centres, are the pixels of the mask
// that lie in a 3 x 3 block of outline pixels and those beside them, and
// the mask keeps the rest.
#include "dense_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

Screen mask_of(const std::vector<std::string>& rows) {
  Screen mask{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
  for (const std::string& row : rows)
    for (char c : row) mask.pixels.push_back(c == '#' ? 1 : 0);
  return mask;
}

// Which pixels' centres the loops hold by the even-odd rule.
std::vector<uint8_t> filled(const Polylines& loops, int width, int height) {
  std::vector<uint8_t> in(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool inside = false;
      for (size_t loop = 0; loop < loops.size(); ++loop)
        for (size_t i = loops.begin_of(loop) + 1; i < loops.ends[loop]; ++i) {
          const double ax = loops.xy[2 * i - 2], ay = loops.xy[2 * i - 1];
          const double bx = loops.xy[2 * i], by = loops.xy[2 * i + 1];
          if ((ay > py) != (by > py) && px < ax + (bx - ax) * (py - ay) / (by - ay))
            inside = !inside;
        }
      in[static_cast<size_t>(y) * width + x] = inside;
    }
  return in;
}

// The area by its definition, pixel by pixel: the blocks, then the outline
// pixels beside them, twice.
std::vector<uint8_t> blocks_of(const Screen& mask) {
  std::vector<uint8_t> area(mask.pixels.size(), 0);
  const auto grow = [&] {
    std::vector<uint8_t> grown = area;
    for (int y = 0; y < mask.height; ++y)
      for (int x = 0; x < mask.width; ++x) {
        const auto in = [&](int nx, int ny) {
          return nx >= 0 && ny >= 0 && nx < mask.width && ny < mask.height &&
                 area[static_cast<size_t>(ny) * mask.width + nx];
        };
        if (mask.at(x, y) == 1 && (in(x - 1, y) || in(x + 1, y) || in(x, y - 1) || in(x, y + 1)))
          grown[static_cast<size_t>(y) * mask.width + x] = 1;
      }
    area = grown;
  };
  for (int y = 0; y + 2 < mask.height; ++y)
    for (int x = 0; x + 2 < mask.width; ++x) {
      bool all = true;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) all = all && mask.at(x + dx, y + dy) == 1;
      if (!all) continue;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) area[static_cast<size_t>(y + dy) * mask.width + x + dx] = 1;
    }
  grow();
  grow();
  return area;
}

void expect_area(const Screen& mask) {
  const std::vector<uint8_t> area = blocks_of(mask);
  Screen taken = mask;
  const Polylines loops = take_dense_area(taken, 0);
  EXPECT_EQ(filled(loops, mask.width, mask.height), area);
  for (size_t p = 0; p < mask.pixels.size(); ++p)
    EXPECT_EQ(taken.pixels[p], area[p] ? 0 : mask.pixels[p]) << p;
  for (size_t loop = 0; loop < loops.size(); ++loop) {
    const size_t first = loops.begin_of(loop), last = loops.ends[loop] - 1;
    EXPECT_EQ(loops.xy[2 * first], loops.xy[2 * last]);
    EXPECT_EQ(loops.xy[2 * first + 1], loops.xy[2 * last + 1]);
  }
}

TEST(DenseArea, IsThePixelsOfItsBlocks) {
  const std::vector<std::vector<std::string>> cases = {
      // A block with a tail: the two pixels next to it join it, the rest is
      // strokes.
      {"..........", ".####.....", ".#######..", ".####.....", ".........."},
      // A ring round a hole, and beside it lines that cross.
      {"..........#..", ".#####....#..", ".#####..#####", ".##.##....#..", ".#####....#..", ".#####.......", "............."},
      // Two areas meeting only at a corner.
      {"###...", "###...", "###...", "...###", "...###", "...###"},
      // Lines one pixel apart with gaps: none.
      {"######", "......", "######", "......", "######"},
      // All of it, to the page's edges.
      {"####", "####", "####"},
  };
  for (const auto& rows : cases) {
    SCOPED_TRACE(rows[1]);
    expect_area(mask_of(rows));
  }
}

TEST(DenseArea, RandomMasks) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    Screen mask{37, 23, std::vector<uint8_t>(37 * 23)};
    std::bernoulli_distribution lit(0.6 + 0.015 * round);
    for (uint8_t& p : mask.pixels) p = lit(random);
    expect_area(mask);
  }
}

// The area is worked out 64 pixels at a time and the rows in bands: masks
// whose rows end just short of, at and past a word, and span several, with
// rows enough for more than one band, lit in patches so that areas run
// across the words' and the bands' seams.
TEST(DenseArea, RandomMasksAcrossWordsAndBands) {
  std::mt19937 random(23);
  for (int width : {63, 64, 65, 127, 129, 200}) {
    SCOPED_TRACE(width);
    const int height = 150;
    Screen mask{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    std::bernoulli_distribution lit(0.85), patch(0.5);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool in_patch = ((x / 9 + y / 7) % 3 == 0) == patch(random);
        mask.pixels[static_cast<size_t>(y) * width + x] = in_patch && lit(random);
      }
    expect_area(mask);
  }
}

// A staircase of even steps is one straight edge; simplified, a curved one
// is a few, its pixels' centres but a few on the same side of it.
TEST(DenseArea, SimplifiedWithinTheTolerance) {
  std::vector<std::string> even;
  for (int y = 0; y < 30; ++y) even.push_back(std::string(y + 3, '#') + std::string(40 - y, '.'));
  Screen stairs = mask_of(even);
  // Its 60 corners: the two long edges straight, a few points at their ends.
  EXPECT_LE(take_dense_area(stairs, 0).points(), 10u);

  std::vector<std::string> rows;
  for (int y = 0; y < 30; ++y) {
    const int lit = 3 + static_cast<int>(7 * std::sqrt(y));
    rows.push_back(std::string(lit, '#') + std::string(45 - lit, '.'));
  }
  const Screen mask = mask_of(rows);
  Screen exact = mask, simple = mask;
  const Polylines all = take_dense_area(exact, 0);
  const Polylines fewer = take_dense_area(simple, 0.6);
  EXPECT_LT(fewer.points(), all.points() / 2) << all.points();
  EXPECT_EQ(simple.pixels, exact.pixels);
  const std::vector<uint8_t> a = filled(all, mask.width, mask.height),
                             b = filled(fewer, mask.width, mask.height);
  size_t differ = 0;
  for (size_t p = 0; p < a.size(); ++p) differ += a[p] != b[p];
  EXPECT_LT(differ, a.size() / 20);
}

}  // namespace

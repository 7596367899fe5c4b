#include "area_reduce.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

Screen random_screen(int width, int height, unsigned seed) {
  Screen screen{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  std::mt19937 random(seed);
  for (uint8_t& p : screen.pixels)
    p = static_cast<uint8_t>(random() % 16);
  return screen;
}

// The mean colour under output pixel (i, j), straight from its definition:
// every screen pixel weighted by the area it shares with the footprint.
void brute_mean(const Screen& screen, SourceRect s, int out_width, int out_height, int i, int j,
                double mean[3]) {
  const double x0 = s.left + i * s.width / out_width, x1 = s.left + (i + 1) * s.width / out_width;
  const double y0 = s.top + j * s.height / out_height, y1 = s.top + (j + 1) * s.height / out_height;
  double total = 0, sum[3] = {0, 0, 0};
  for (int y = std::max(0, int(std::floor(y0))); y < std::min(screen.height, int(std::ceil(y1))); ++y)
    for (int x = std::max(0, int(std::floor(x0))); x < std::min(screen.width, int(std::ceil(x1)));
         ++x) {
      const double area = std::max(0.0, std::min(x1, x + 1.0) - std::max(x0, double(x))) *
                          std::max(0.0, std::min(y1, y + 1.0) - std::max(y0, double(y)));
      const uint32_t colour = kPalette[screen.at(x, y)];
      for (int c = 0; c < 3; ++c)
        sum[c] += area * (colour >> (16 - 8 * c) & 0xFF);
      total += area;
    }
  for (int c = 0; c < 3; ++c)
    mean[c] = total > 0 ? sum[c] / total : 0;
}

void expect_means(const Screen& screen, SourceRect s, int out_width, int out_height) {
  std::vector<uint32_t> out(static_cast<size_t>(out_width) * out_height, 0xDEADBEEF);
  reduce_area(screen, kPalette, s, out_width, out_height, out.data(), out_width);
  for (int j = 0; j < out_height; ++j)
    for (int i = 0; i < out_width; ++i) {
      double mean[3];
      brute_mean(screen, s, out_width, out_height, i, j, mean);
      const uint32_t got = out[static_cast<size_t>(j) * out_width + i];
      ASSERT_EQ(got >> 24, 0u) << i << "," << j;
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(double(got >> (16 - 8 * c) & 0xFF), mean[c], 0.501)
            << "pixel " << i << "," << j << " channel " << c;
    }
}

TEST(ReduceArea, IsTheAreaWeightedMean) {
  struct Case {
    int width, height;
    SourceRect source;
    int out_width, out_height;
  };
  const Case cases[] = {
      {7, 5, {0, 0, 7, 5}, 7, 5},          // the same size: the screen's own colours
      {7, 5, {0, 0, 7, 5}, 1, 1},          // everything in one pixel
      {6, 4, {0, 0, 6, 4}, 3, 2},          // whole pixels, two by two
      {3, 3, {0, 0, 3, 3}, 2, 2},          // a pixel and a half each way
      {13, 11, {0, 0, 13, 11}, 5, 4},      // fractional footprints both ways
      {13, 11, {0, 0, 13, 11}, 5, 11},     // narrowed only
      {10, 10, {1.5, 0.25, 4.3, 3.7}, 3, 2},  // a part whose edges lie inside pixels
      {10, 10, {2, 3, 3, 2}, 6, 4},        // a part magnified twice: crisp squares
      {10, 10, {2.5, 3, 3, 2}, 7, 5},      // magnified by a fraction: edges blended
      {8, 6, {-2, -1, 12, 8}, 5, 4},       // a part beyond the screen's edges
      {8, 6, {9, 7, 3, 3}, 2, 2},          // a part wholly beyond it: black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " -> " +
                 std::to_string(c.out_width) + "x" + std::to_string(c.out_height) + " from " +
                 std::to_string(c.source.left) + "," + std::to_string(c.source.top));
    expect_means(random_screen(c.width, c.height, 17), c.source, c.out_width, c.out_height);
  }
}

// Large enough to be shared among threads.
TEST(ReduceArea, LargeScreenIsTheMeanToo) {
  const Screen screen = random_screen(2668, 2001, 5);
  expect_means(screen, {0, 0, 2668, 2001}, 1280, 960);
}

TEST(ReduceArea, SameSizeGivesThePaletteColours) {
  const Screen screen = random_screen(9, 4, 3);
  std::vector<uint32_t> out = reduce_area(screen, kPalette, 9, 4);
  for (size_t k = 0; k < out.size(); ++k)
    EXPECT_EQ(out[k], kPalette[screen.pixels[k]]) << k;
}

// One white line across a black screen shows in every column of a picture a
// tenth of its size, as a tenth of white, wherever it lies.
TEST(ReduceArea, ThinLineStaysAsShading) {
  for (int line : {0, 503, 999}) {
    Screen screen{1000, 1000, std::vector<uint8_t>(1000 * 1000, 0)};
    std::fill_n(screen.pixels.begin() + line * 1000, 1000, 15);
    std::vector<uint32_t> out = reduce_area(screen, kPalette, 100, 100);
    for (int x = 0; x < 100; ++x) {
      for (int y = 0; y < 100; ++y) {
        const uint32_t expected = y == line / 10 ? 0x1A1A1A : 0;  // 255 / 10, rounded
        ASSERT_EQ(out[static_cast<size_t>(y) * 100 + x], expected) << x << "," << y;
      }
    }
  }
}

TEST(ReduceArea, WritesOnlyItsOwnPixelsOfAWiderRow) {
  const Screen screen = random_screen(4, 4, 9);
  std::vector<uint32_t> out(2 * 10, 0xDEADBEEF);
  reduce_area(screen, kPalette, {0, 0, 4, 4}, 3, 2, out.data() + 1, 10);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(out[y * 10], 0xDEADBEEFu);
    for (int x = 4; x < 10; ++x)
      EXPECT_EQ(out[y * 10 + x], 0xDEADBEEFu) << x << "," << y;
  }
}

}  // namespace

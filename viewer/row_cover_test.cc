#include "row_cover.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "graphics/raster/raster.h"

namespace {

// A row profile as the views lay it out: the baseline's left end, the
// heights every `step` columns from x, the baseline's right end.
std::vector<int16_t> profile(int x, int base, int step, const std::vector<int>& lifts) {
  std::vector<int16_t> p;
  p.push_back(static_cast<int16_t>(x));
  p.push_back(static_cast<int16_t>(base));
  for (size_t c = 0; c < lifts.size(); ++c) {
    p.push_back(static_cast<int16_t>(x + static_cast<int>(c) * step));
    p.push_back(static_cast<int16_t>(base - lifts[c]));
  }
  p.push_back(static_cast<int16_t>(x + static_cast<int>(lifts.size() - 1) * step));
  p.push_back(static_cast<int16_t>(base));
  return p;
}

bool sees(RowCover& cover, const std::vector<int16_t>& p) { return cover.sees(p.size() / 2, p.data()); }

TEST(RowCover, HiddenBehindANearerRowUnlessItRisesAbove) {
  RowCover cover(100, 80);
  // The nearest row, its baseline below the stripe, 40 high.
  EXPECT_TRUE(sees(cover, profile(-10, 90, 10, std::vector<int>(13, 40))));
  // Two rows further back and up, lower than it: hidden.
  EXPECT_FALSE(sees(cover, profile(-8, 88, 10, std::vector<int>(13, 30))));
  EXPECT_FALSE(sees(cover, profile(-6, 86, 10, std::vector<int>(13, 36))));
  // One that rises a pixel above it at one column shows.
  std::vector<int> lifts(13, 30);
  lifts[6] = 37;
  EXPECT_TRUE(sees(cover, profile(-4, 84, 10, lifts)));
  // Beside the stripe: nothing of it to see.
  EXPECT_FALSE(sees(cover, profile(200, 84, 10, std::vector<int>(13, 70))));
}

// A nearer row that stands clear above the bottom covers nothing for
// certain below its baseline: a farther row seen there shows.
TEST(RowCover, AGapUnderARowHidesNothing) {
  RowCover cover(60, 100);
  EXPECT_TRUE(sees(cover, profile(-5, 50, 5, std::vector<int>(15, 20))));
  // Further back, but its baseline and all below it below the first's: a
  // row that stands in the open band under it.
  EXPECT_TRUE(sees(cover, profile(-5, 70, 5, std::vector<int>(15, 5))));
}

// Random surfaces, steep and flat, drawn whole row after row with
// fillpoly's picture, and drawn with only the rows that RowCover, asked
// from the nearest row, says may show: the same pixels.
TEST(RowCover, LeavingOutWhatItHidesChangesNoPixel) {
  std::mt19937 gen(11);
  struct Case {
    int width, height, rows, step, stepy, most_lift;
  };
  const Case cases[] = {
      {200, 150, 180, 8, 1, 60},  {200, 150, 90, 4, 2, 300},
      {160, 120, 200, 16, 1, 20}, {97, 61, 80, 3, 1, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step
                                    << " lift " << c.most_lift);
    // Each row about a height of its own, some higher than the rows
    // before them, some lower.
    std::uniform_int_distribution<int> lift(0, c.most_lift), ripple(0, c.most_lift / 6);
    // Every row from left of the stripe to right of it.
    const int columns = (c.width + c.rows + 20) / c.step + 2;
    std::vector<std::vector<int16_t>> rows;
    for (int r = 0; r < c.rows; ++r) {
      std::vector<int> lifts(static_cast<size_t>(columns));
      const int around = lift(gen);
      for (int& l : lifts)
        l = around + ripple(gen);
      rows.push_back(profile(r - c.rows - 10, 20 + r * c.stepy, c.step, lifts));
    }
    RowCover cover(c.width, c.height);
    std::vector<bool> shown(rows.size());
    size_t left_out = 0;
    for (size_t r = rows.size(); r-- > 0;) {
      shown[r] = sees(cover, rows[r]);
      left_out += !shown[r];
    }
    FillStyle style{};
    style.fill_colour = 15;
    const Viewport clip{0, 0, c.width - 1, c.height - 1};
    Screen all{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height, 0)};
    Screen some = all;
    for (size_t r = 0; r < rows.size(); ++r) {
      fill_polygon(all, clip, rows[r].size() / 2, rows[r].data(), style, 15);
      if (shown[r])
        fill_polygon(some, clip, rows[r].size() / 2, rows[r].data(), style, 15);
    }
    EXPECT_GT(left_out, 0u);
    EXPECT_EQ(some.pixels, all.pixels);
  }
}

}  // namespace

#include "row_cover.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/raster/raster.h"
#include "row_pieces.h"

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

// The pieces a row with gaps (NaN values) is drawn as, each a polygon of
// its own; a row without gaps is one, its whole profile.
std::vector<std::vector<int16_t>> pieces_of(const std::vector<float>& values,
                                            const std::vector<int16_t>& points) {
  std::vector<std::vector<int16_t>> out;
  std::vector<int16_t> room(points.size());
  RowPieces pieces(values.data(), static_cast<int16_t>(values.size()), points.data(), room.data());
  while (const size_t n = pieces.next())
    out.emplace_back(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(2 * n));
  return out;
}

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

// A row with a gap paints nothing there, not even its baseline: a farther
// row on the same baseline, flat on it, shows through the gap.
TEST(RowCover, AGapInARowCoversNothingOfIt) {
  RowCover cover(40, 30);
  std::vector<int> near_lifts(12, 10);
  std::vector<float> near_values(near_lifts.begin(), near_lifts.end());
  for (int c = 4; c <= 6; ++c) {
    near_values[static_cast<size_t>(c)] = NAN;
    near_lifts[static_cast<size_t>(c)] = 0;
  }
  const auto near = pieces_of(near_values, profile(-2, 29, 4, near_lifts));
  ASSERT_EQ(near.size(), 2u);
  for (const std::vector<int16_t>& piece : near)
    EXPECT_TRUE(sees(cover, piece));
  // Beside the gap it is hidden; across it, it shows.
  EXPECT_FALSE(sees(cover, profile(-1, 29, 3, {0, 0, 0, 0})));
  EXPECT_TRUE(sees(cover, profile(3, 29, 4, std::vector<int>(10, 0))));
}

// Random surfaces, steep and flat, drawn whole row after row with
// fillpoly's picture, and drawn with only the rows that RowCover, asked
// from the nearest row, says may show: the same pixels. With gaps, each
// row is drawn as its pieces, and the cover is asked of every piece, as the
// views ask it; a row is kept where any of its pieces shows.
TEST(RowCover, LeavingOutWhatItHidesChangesNoPixel) {
  std::mt19937 gen(11);
  struct Case {
    int width, height, rows, step, stepy, most_lift;
    int gap_in;  // one place in that many starts a gap of 1 to 8 places; 0 none
    int first_base = 20;
  };
  const Case cases[] = {
      {200, 150, 180, 8, 1, 60, 0},  {200, 150, 90, 4, 2, 300, 0},
      {160, 120, 200, 16, 1, 20, 0}, {97, 61, 80, 3, 1, 90, 0},
      {200, 150, 180, 8, 1, 60, 9},  {200, 150, 90, 4, 2, 300, 25},
      {160, 120, 200, 16, 1, 20, 4}, {97, 61, 80, 3, 1, 90, 40},
      // Every row on one baseline, the stripe's bottom, as on a screen too
      // low to set the rows apart: a farther row shows in a nearer one's
      // gaps down to that baseline.
      {120, 90, 60, 6, 0, 40, 7, 89},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step
                                    << " lift " << c.most_lift << " gaps " << c.gap_in);
    // Each row about a height of its own, some higher than the rows
    // before them, some lower.
    std::uniform_int_distribution<int> lift(0, c.most_lift), ripple(0, c.most_lift / 6);
    std::uniform_int_distribution<int> starts(1, std::max(c.gap_in, 1)), gap_length(1, 8);
    // Every row from left of the stripe to right of it.
    const int columns = (c.width + c.rows + 20) / c.step + 2;
    std::vector<std::vector<std::vector<int16_t>>> rows;
    size_t broken = 0;
    for (int r = 0; r < c.rows; ++r) {
      std::vector<int> lifts(static_cast<size_t>(columns));
      std::vector<float> values(lifts.size());
      const int around = lift(gen);
      for (size_t k = 0; k < lifts.size(); ++k) {
        lifts[k] = around + ripple(gen);
        values[k] = static_cast<float>(lifts[k]);
      }
      if (c.gap_in > 0)
        for (size_t k = 0; k < values.size(); ++k)
          if (starts(gen) == 1)
            for (int g = gap_length(gen); g > 0 && k < values.size(); --g, ++k) {
              values[k] = NAN;
              lifts[k] = 0;  // a place of no value lies on the baseline
            }
      rows.push_back(pieces_of(values, profile(r - c.rows - 10, c.first_base + r * c.stepy, c.step, lifts)));
      broken += rows.back().size() > 1;
    }
    RowCover cover(c.width, c.height);
    std::vector<bool> shown(rows.size());
    size_t left_out = 0;
    for (size_t r = rows.size(); r-- > 0;) {
      bool any = false;
      for (const std::vector<int16_t>& piece : rows[r])
        any = sees(cover, piece) || any;
      shown[r] = any;
      left_out += !shown[r];
    }
    FillStyle style{};
    style.fill_colour = 15;
    const Viewport clip{0, 0, c.width - 1, c.height - 1};
    Screen all{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height, 0)};
    Screen some = all;
    for (size_t r = 0; r < rows.size(); ++r)
      for (const std::vector<int16_t>& piece : rows[r]) {
        fill_polygon(all, clip, piece.size() / 2, piece.data(), style, 15);
        if (shown[r])
          fill_polygon(some, clip, piece.size() / 2, piece.data(), style, 15);
      }
    EXPECT_GT(left_out, 0u);
    EXPECT_EQ(broken > 0, c.gap_in > 0);
    EXPECT_EQ(some.pixels, all.pixels);
  }
}

}  // namespace

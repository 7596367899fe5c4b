/*
 * Checks ColumnCover by what it paints and how many runs it then holds. A worked sequence shares
 * one cover, so each expectation depends on the takes before it. Random takes are then compared,
 * step by step, with a plain table of one flag per scanline.
 */
#include "column_cover.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes [lo, hi) and tells what was painted, as "a-b " for each stretch.
std::string take(ColumnCover& cover, int32_t lo, int32_t hi) {
  std::string out;
  cover.take(lo, hi, [&](int32_t a, int32_t b) {
    out += std::to_string(a) + "-" + std::to_string(b) + " ";
  });
  return out;
}

TEST(ColumnCover, Examples) {
  ColumnCover cover;
  EXPECT_EQ(take(cover, 10, 20), "10-20 ");
  EXPECT_EQ(take(cover, 12, 15), "") << "inside what is taken";
  EXPECT_EQ(take(cover, 5, 5), "") << "nothing to take";
  EXPECT_EQ(take(cover, 30, 40), "30-40 ");
  EXPECT_EQ(cover.runs(), 2u);
  // The search stops at 10-20, since its end 20 is not below 20, and the walk goes on through
  // 30-40, since 30 <= 30, so both are absorbed into 10-40.
  EXPECT_EQ(take(cover, 20, 30), "20-30 ") << "the gap between them exactly";
  EXPECT_EQ(cover.runs(), 1u) << "touching runs become one";
  EXPECT_EQ(take(cover, 0, 3), "0-3 ");
  EXPECT_EQ(take(cover, 50, 60), "50-60 ");
  // The cover holds 0-3, 10-40 and 50-60 here, so four gaps remain.
  EXPECT_EQ(take(cover, -5, 70), "-5-0 3-10 40-50 60-70 ") << "over all of them";
  EXPECT_EQ(cover.runs(), 1u);
  cover.clear();
  EXPECT_EQ(cover.runs(), 0u);
  EXPECT_EQ(take(cover, 12, 15), "12-15 ");
}

// Against a plain table of taken scanlines: every scanline is painted at
// most once, exactly when it is first taken, and stretches come top to
// bottom without overlapping.
TEST(ColumnCover, RandomTakesAsATable) {
  std::mt19937 rng(4);
  for (int round = 0; round < 200; ++round) {
    const int32_t rows = std::uniform_int_distribution<int32_t>(1, 300)(rng);
    const int32_t longest = std::uniform_int_distribution<int32_t>(1, rows)(rng);
    std::vector<bool> taken(static_cast<size_t>(rows), false);
    ColumnCover cover;
    for (int step = 0; step < 100; ++step) {
      const int32_t lo = std::uniform_int_distribution<int32_t>(0, rows - 1)(rng);
      // An offset of -2 to 0 gives an empty or reversed range, which must paint nothing; the cap
      // at rows keeps painted and taken in bounds.
      const int32_t hi =
          std::min(rows, lo + std::uniform_int_distribution<int32_t>(-2, longest)(rng));
      std::vector<bool> painted(static_cast<size_t>(rows), false);
      int32_t after = INT32_MIN;
      cover.take(lo, hi, [&](int32_t a, int32_t b) {
        ASSERT_LT(a, b);
        // Strictly greater, because a held run of at least one scanline separates two stretches.
        ASSERT_GT(a, after) << "stretches in order, apart";
        after = b;
        for (int32_t y = a; y < b; ++y) painted[static_cast<size_t>(y)] = true;
      });
      for (int32_t y = 0; y < rows; ++y) {
        const bool in = y >= lo && y < hi;
        ASSERT_EQ(painted[static_cast<size_t>(y)], in && !taken[static_cast<size_t>(y)])
            << "round " << round << " step " << step << " scanline " << y;
        // Marked only after the comparison, which needs the state before this take.
        if (in) taken[static_cast<size_t>(y)] = true;
      }
      size_t runs = 0;
      // Counts taken scanlines whose predecessor is free, so runs left touching but unmerged would
      // make the counts differ.
      for (int32_t y = 0; y < rows; ++y)
        runs += taken[static_cast<size_t>(y)] && (y == 0 || !taken[static_cast<size_t>(y - 1)]);
      ASSERT_EQ(cover.runs(), runs);
    }
  }
}

}  // namespace

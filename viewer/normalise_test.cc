/*
 * Checks the mapping onto 0.05 to 1.05 with exact float comparisons, on a small grid, a huge range
 * and a flat grid.
 */
#include "normalise.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Normalise, ThreeByTwoExample) {
  std::vector<float> values = {1, 2, 3, 4, 5, 6};
  // The range is 5 and the margin 5 / 20 = 0.25, so 2 becomes (1 + 0.25) / 5 = 0.25.
  normalise(values.data(), values.size(), 1.0L, 6.0L);
  EXPECT_EQ(values, (std::vector<float>{0.05f, 0.25f, 0.45f, 0.65f, 0.85f, 1.05f}));
}

TEST(Normalise, EndsMapOntoTheRangeEvenForAwkwardRanges) {
  std::vector<float> values = {-1e30f, 3.0e-7f, 7.25e29f};
  normalise(values.data(), values.size(), -1e30f, 7.25e29f);
  EXPECT_EQ(values[0], 0.05f);
  EXPECT_EQ(values[2], 1.05f);
  EXPECT_GT(values[1], 0.05f);
  EXPECT_LT(values[1], 1.05f);
}

TEST(Normalise, FlatGridBecomesAllTheLowEnd) {
  std::vector<float> values = {2.5f, 2.5f, 2.5f};
  normalise(values.data(), values.size(), 2.5L, 2.5L);
  EXPECT_EQ(values, (std::vector<float>{0.05f, 0.05f, 0.05f}));
}

}  // namespace

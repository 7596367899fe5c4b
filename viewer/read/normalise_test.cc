#include "normalise.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(Normalise, ThreeByTwoExample) {
  std::vector<float> values = {1, 2, 3, 4, 5, 6};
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

// Shared out among threads, every value comes out as the one-thread
// rescaling gives it, whatever the count and the number of threads.
TEST(Normalise, OnThreadsGivesTheOneThreadBytes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> pick(-3e4f, 5e4f);
  for (size_t count : {size_t{5}, (size_t{1} << 20) + 13, (size_t{3} << 20) + 1}) {
    std::vector<float> raw(count);
    for (float& v : raw) v = pick(random);
    raw[count / 2] = -3e4f;
    raw[count - 1] = 5e4f;
    std::vector<float> expected = raw;
    normalise(expected.data(), count, -3e4f, 5e4f);
    for (unsigned threads : {1u, 2u, 3u, 16u}) {
      SCOPED_TRACE("count " + std::to_string(count) + ", threads " + std::to_string(threads));
      std::vector<float> got = raw;
      normalise_on_threads(got.data(), count, -3e4f, 5e4f, threads);
      EXPECT_EQ(std::memcmp(got.data(), expected.data(), count * sizeof(float)), 0);
    }
  }
  std::vector<float> flat((size_t{1} << 20) + 3, 2.5f);
  normalise_on_threads(flat.data(), flat.size(), 2.5L, 2.5L, 4);
  EXPECT_EQ(flat, std::vector<float>(flat.size(), 0.05f));
}

}  // namespace

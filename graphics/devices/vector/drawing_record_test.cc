// The record keeps each fill's points, and their exact offsets, as given,
// however many fills come and wherever its store is split.
#include "drawing_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr FillStyle kStyle = {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};
const Viewport kPage{0, 0, 99, 99};

// n points of fill k, none like another fill's.
std::vector<int16_t> points_of(size_t k, size_t n) {
  std::vector<int16_t> p(2 * n);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int16_t>((k * 7919 + i * 31) % 30000);
  return p;
}

TEST(DrawingRecord, KeepsEveryFillsPointsAcrossItsStore) {
  DrawingRecord record;
  record.clear(kPage, 3);
  // Fills of many sizes, a few far larger than the rest, so that the store
  // is split many times and some fills are larger than any part of it.
  std::vector<size_t> sizes;
  for (size_t k = 0; k < 400; ++k) sizes.push_back(k % 97 == 5 ? 3000000 : 1 + (k * 37) % 5000);
  for (size_t k = 0; k < sizes.size(); ++k) {
    const std::vector<int16_t> p = points_of(k, sizes[k]);
    record.fill(kPage, sizes[k], p.data(), kStyle, 15);
  }
  ASSERT_EQ(record.steps().size(), sizes.size() + 1);
  EXPECT_EQ(record.steps()[0].kind, DrawnStep::Kind::kClear);
  for (size_t k = 0; k < sizes.size(); ++k) {
    const DrawnStep& step = record.steps()[k + 1];
    ASSERT_EQ(step.n, sizes[k]);
    const std::span<const int16_t> kept = record.points(step);
    const std::vector<int16_t> p = points_of(k, sizes[k]);
    ASSERT_TRUE(std::equal(kept.begin(), kept.end(), p.begin(), p.end())) << k;
    EXPECT_TRUE(record.offsets(step).empty());
  }
}

// Offsets are none until a fill has exact points; from then on every fill
// has them, 0 for those without exact points, before it or after, and for
// a point a pixel or more from its exact place.
TEST(DrawingRecord, OffsetsFromTheFirstFillWithExactPoints) {
  DrawingRecord record;
  const std::vector<int16_t> p = {10, 20, 30, 40};
  record.fill(kPage, 2, p.data(), kStyle, 15);
  EXPECT_TRUE(record.offsets(record.steps()[0]).empty());
  // Enough fills without exact points that the store is split before the
  // first with them.
  const std::vector<int16_t> big = points_of(1, 40000);
  for (int k = 0; k < 3; ++k) record.fill(kPage, 40000, big.data(), kStyle, 15);
  const std::vector<double> exact = {10.25, 19.5, 31.0, 39.75};
  record.fill(kPage, 2, p.data(), kStyle, 15, exact.data());
  record.fill(kPage, 2, p.data(), kStyle, 15);
  const std::span<const DrawnStep> steps = record.steps();
  ASSERT_EQ(steps.size(), 6u);
  for (size_t s : {0, 1, 3, 5}) {
    const std::span<const float> none = record.offsets(steps[s]);
    ASSERT_EQ(none.size(), 2 * steps[s].n) << s;
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float v) { return v == 0.0f; })) << s;
  }
  const std::span<const float> some = record.offsets(steps[4]);
  EXPECT_EQ(std::vector<float>(some.begin(), some.end()),
            (std::vector<float>{0.25f, -0.5f, 0.0f, -0.25f}));
  const std::span<const int16_t> kept = record.points(steps[3]);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), big.begin(), big.end()));
}

// Fills laid out together on several threads are kept as the same fills
// given one by one would be, in their order, among fills given one by one,
// with offsets of 0 once a fill before had exact points.
TEST(DrawingRecord, FillsLaidOutTogetherAreEachInTurn) {
  const auto lay_out = [](size_t i, int16_t* p) {
    const std::vector<int16_t> q = points_of(i, 3001);
    std::copy(q.begin(), q.end(), p);
  };
  const std::vector<int16_t> p = {10, 20, 30, 40};
  const std::vector<double> exact = {10.25, 19.5, 31.0, 39.75};
  for (const bool with_exact : {false, true}) {
    SCOPED_TRACE(with_exact);
    DrawingRecord record;
    record.fill(kPage, 2, p.data(), kStyle, 15, with_exact ? exact.data() : nullptr);
    const int16_t* kept = record.fill_many(kPage, 200, 3001, lay_out, kStyle, 14);
    record.fill(kPage, 2, p.data(), kStyle, 15);
    const std::span<const DrawnStep> steps = record.steps();
    ASSERT_EQ(steps.size(), 202u);
    for (size_t k = 0; k < 200; ++k) {
      const DrawnStep& step = steps[k + 1];
      ASSERT_EQ(step.kind, DrawnStep::Kind::kFill);
      ASSERT_EQ(step.n, 3001u);
      EXPECT_EQ(step.colour, 14);
      const std::span<const int16_t> points = record.points(step);
      const std::vector<int16_t> want = points_of(k, 3001);
      ASSERT_TRUE(std::equal(points.begin(), points.end(), want.begin(), want.end())) << k;
      ASSERT_EQ(points.data(), kept + 2 * 3001 * k);
      const std::span<const float> offsets = record.offsets(step);
      EXPECT_EQ(offsets.size(), with_exact ? 2 * step.n : 0u);
      EXPECT_TRUE(std::all_of(offsets.begin(), offsets.end(), [](float v) { return v == 0.0f; }));
    }
    const std::span<const int16_t> last = record.points(steps[201]);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), p.begin(), p.end()));
  }
}

}  // namespace

#include "normalise.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The rescaling as it is defined, before its rounding to a float.
long double extended_quotient(float v, long double min, long double max) {
  const long double range = max - min;
  return ((v - min) + range / 20.0L) / range;
}

float extended(float v, long double min, long double max) {
  return max - min == 0 ? 0.05f : static_cast<float>(extended_quotient(v, min, max));
}

uint32_t bits_of(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// How far q lies from the nearest midpoint between two floats, in steps of
// a double at q.
double steps_from_midpoint(long double q) {
  const float f = static_cast<float>(q);
  const float other = std::nextafter(f, q > f ? HUGE_VALF : -HUGE_VALF);
  const long double midpoint = (static_cast<long double>(f) + other) / 2;
  const double step = std::nextafter(static_cast<double>(q), HUGE_VAL) - static_cast<double>(q);
  return static_cast<double>(std::fabs(q - midpoint)) / step;
}

// Rescales the values with normalise and checks each against the formula,
// counting the values whose extended result lies within a few steps of a
// midpoint, and those where a plain rescaling in double rounds otherwise.
struct Tally {
  size_t near_midpoint = 0;
  size_t double_differs = 0;
};

void expect_as_extended(const std::vector<float>& values, long double min, long double max,
                        Tally* tally = nullptr) {
  std::vector<float> got = values;
  normalise(got.data(), got.size(), min, max);
  size_t wrong = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    const float want = extended(values[k], min, max);
    if (bits_of(got[k]) != bits_of(want) && wrong++ < 5)
      ADD_FAILURE() << "value " << values[k] << " (min " << static_cast<double>(min) << ", max "
                    << static_cast<double>(max) << ") became " << got[k] << ", not " << want;
    if (tally && max != min) {
      const long double q = extended_quotient(values[k], min, max);
      tally->near_midpoint += steps_from_midpoint(q) < 100;
      const double range = static_cast<double>(max) - static_cast<double>(min);
      const double plain = ((values[k] - static_cast<double>(min)) + range / 20) / range;
      tally->double_differs += static_cast<float>(plain) != want;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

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

// Extended results exactly on a midpoint and a few long or double steps
// either side. With min 0 and max 5 * 2^j, a value t * 2^(j-29) with
// t = 5w - 2^27 rescales exactly to w * 2^-29, a midpoint between two floats
// for odd w in [0.05, 0.05625); moving min by n of the smallest subnormal
// moves the result by about n * 2^(-149-j) / 5, from a few long double steps
// (j = -85) through double steps (j = -92) to past any slack (j = -100).
TEST(Normalise, ResultsAtAndNearMidpointsRoundAsInExtendedPrecision) {
  Tally tally;
  for (int j : {-120, -100, -96, -92, -90, -88, -85, 0, 60, 125}) {
    const long double max = std::ldexp(5.0f, j);
    std::vector<float> values;
    for (int64_t w = 26843547; w < 30198988; w += 2 * 99991) {
      const float v = std::ldexp(static_cast<float>(5 * w - (int64_t{1} << 27)), j - 29);
      for (int ulps = -2; ulps <= 2; ++ulps) {
        float u = v;
        for (int k = 0; k < std::abs(ulps); ++k) u = std::nextafter(u, ulps < 0 ? 0.0f : HUGE_VALF);
        values.push_back(u);
      }
    }
    for (int n = -400; n <= 400; n += (j > -90 || j < -100) ? 37 : 1) {
      SCOPED_TRACE("j " + std::to_string(j) + ", n " + std::to_string(n));
      expect_as_extended(values, std::ldexp(static_cast<float>(n), -149), max, &tally);
    }
  }
  // The cases must include the hard ones: results at a hair from a midpoint,
  // and ones that a rescaling in double alone would round to another float.
  EXPECT_GT(tally.near_midpoint, 0u);
  EXPECT_GT(tally.double_differs, 0u);
}

// Every float between min and max, for ranges holding millions of them:
// results in every binade from 0.05 to 1.05.
TEST(Normalise, EveryFloatOfARangeAsInExtendedPrecision) {
  const std::pair<float, float> ranges[] = {{1.0f, 2.0f}, {-3.0f, -1.5f}};
  for (auto [min, max] : ranges) {
    std::vector<float> values;
    for (float v = min; v <= max; v = std::nextafter(v, HUGE_VALF)) values.push_back(v);
    expect_as_extended(values, min, max);
  }
}

// Ranges at the edges of the floats, and ends that are not floats.
TEST(Normalise, ExtremeRangesAsInExtendedPrecision) {
  const float denormal = std::ldexp(1.0f, -149);
  const long double odd = 1.0L + std::ldexp(1.0L, -60);  // not a double
  const struct {
    long double min, max;
  } cases[] = {
      {-FLT_MAX, FLT_MAX},
      {0.0f, FLT_MAX},
      {-FLT_MAX, -FLT_MAX / 3},
      {std::nextafter(FLT_MAX, 0.0f), FLT_MAX},
      {1.0f, std::nextafter(1.0f, 2.0f)},
      {-denormal, denormal},
      {0.0f, denormal},
      {denormal, 7 * denormal},
      {0.0f, FLT_MIN},
      {2.5f, 2.5f},
      {odd, 3.0L},
      {-3.0L, odd},
      {1e-45L, 1e30L},
      {4.0f, -4.0f},  // max below min: as the formula gives it
      {-1e100L, 1.0f},
  };
  std::mt19937 random(11);
  for (const auto& c : cases) {
    SCOPED_TRACE("min " + std::to_string(static_cast<double>(c.min)) + ", max " +
                 std::to_string(static_cast<double>(c.max)));
    const float lo = static_cast<float>(std::max<long double>(std::min(c.min, c.max), -FLT_MAX));
    const float hi = static_cast<float>(std::min<long double>(std::max(c.min, c.max), FLT_MAX));
    std::vector<float> values = {lo, hi, std::nextafter(lo, HUGE_VALF), std::nextafter(hi, -HUGE_VALF),
                                 0.0f, -0.0f, denormal, -denormal};
    std::uniform_real_distribution<double> pick(lo, hi);
    for (int k = 0; k < 20000; ++k) values.push_back(static_cast<float>(pick(random)));
    values.erase(std::remove_if(values.begin(), values.end(),
                                [&](float v) { return std::isinf(v); }), values.end());
    expect_as_extended(values, c.min, c.max);
  }
}

// Values outside the range, and ones that are not numbers, take the formula's
// result too, wherever they stand among the others: below min, the sum can
// cancel to a small part of its terms, or to nothing in double precision
// (-1 with min -2^-40 and max 20 sums to 1.05 * 2^-40 extended, 0 in double).
TEST(Normalise, ValuesOutsideTheRangeAsInExtendedPrecision) {
  std::vector<float> values(200);
  for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k) * 0.01f;
  values[3] = -5.0f;
  values[17] = 1e30f;
  values[64] = std::nanf("");
  values[199] = 2.5f;
  float cancel = -1.99f / 20;
  for (size_t k = 100; k < 110; ++k, cancel = std::nextafter(cancel, 0.0f)) values[k] = cancel;
  values[150] = -1.0f;
  const struct {
    long double min, max;
  } ranges[] = {{0.0f, 1.99f}, {-std::ldexp(1.0f, -40), 20.0f}};
  for (const auto& r : ranges) {
    std::vector<float> got = values;
    normalise(got.data(), got.size(), r.min, r.max);
    for (size_t k = 0; k < values.size(); ++k)
      EXPECT_EQ(bits_of(got[k]), bits_of(extended(values[k], r.min, r.max))) << "at " << k;
  }
}

// Many (min, max) pairs of every size, with values drawn between them.
TEST(Normalise, RandomRangesAsInExtendedPrecision) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> exponent(-140.0f, 127.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int pair = 0; pair < 2000; ++pair) {
    float a = unit(random) * std::exp2(exponent(random));
    float b = pair % 3 == 0 ? a + unit(random) * std::exp2(exponent(random))
                            : unit(random) * std::exp2(exponent(random));
    if (!std::isfinite(b)) b = a;
    const float min = std::min(a, b), max = std::max(a, b);
    std::vector<float> values = {min, max};
    std::uniform_real_distribution<double> pick(min, max);
    for (int k = 0; k < 2000; ++k) values.push_back(static_cast<float>(pick(random)));
    SCOPED_TRACE("pair " + std::to_string(pair));
    expect_as_extended(values, min, max);
  }
}

}  // namespace

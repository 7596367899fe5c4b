/*
 * Checks how rows of doubles, floats and 64-bit integers become the store's floats, and how a
 * nodata value given as a double is fitted to the band's type. The tests call
 * band_values_to_floats on small rows and look at both its result, -1 or the refused column, and
 * the floats it leaves. Rows of floats are converted in place, which goes through the quick scan
 * first; the other types go to a separate buffer.
 */
#include "band_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bits are copied out because a NaN's kind can not be told by comparing: the top bit of the
// 23-bit fraction, 0x00400000, is set in a quiet NaN and clear in a signalling one.
bool quiet_nan(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return std::isnan(f) && (bits & 0x00400000u) != 0;
}

TEST(BandValues, NodataAndNaNsBecomeQuietNaNsAndTheRestTheNearestFloat) {
  const std::vector<double> in = {1.5, -9999, kNaN, 0.1, -0.0, 3.0e38};
  std::vector<float> out(in.size(), 7.0f);
  // The type is spelled out since neither a plain number nor nullopt lets the compiler deduce T
  // from std::optional<T>.
  EXPECT_EQ(band_values_to_floats<double>(in.data(), 6, -9999.0, out.data()), -1);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_TRUE(quiet_nan(out[1]));
  EXPECT_TRUE(quiet_nan(out[2]));
  EXPECT_EQ(out[3], 0.1f);
  // Minus zero equals zero, so only the sign bit shows that it was kept.
  EXPECT_TRUE(std::signbit(out[4]));
  EXPECT_EQ(out[5], 3.0e38f);
}

TEST(BandValues, ASignallingNaNIsMadeQuiet) {
  const float signalling = std::numeric_limits<float>::signaling_NaN();
  std::vector<float> values = {signalling, 2.0f};
  // The scan finds that the NaN is not within the largest float, so the row is not passed over as
  // it stands and the loop rewrites column 0.
  EXPECT_EQ(band_values_to_floats<float>(values.data(), 2, std::nullopt, values.data()), -1);
  EXPECT_TRUE(quiet_nan(values[0]));
  EXPECT_EQ(values[1], 2.0f);
}

// The edge of the floats, where the nearest float turns infinite.
TEST(BandValues, AValueBeyondTheFloatsIsRefusedAtItsColumn) {
  const double largest = std::numeric_limits<float>::max();
  // The largest float is 2^128 - 2^104, so the edge lies at 2^128 - 2^103. Doubles of that size
  // are 2^75 apart, which is why taking 2^80 off the edge still gives a different double, just
  // inside it.
  const double last_place = 0x1p104;  // of the largest float
  struct Case {
    double value;
    bool taken;
  } cases[] = {
      {largest, true},
      {largest + last_place / 2 - 0x1p80, true},  // rounds down to the largest
      {largest + last_place / 2, false},          // a tie, to the even infinity
      {-(largest + last_place), false},
      {1e300, false},
      {kInf, false},
      {-kInf, false},
  };
  for (const Case& c : cases) {
    const std::vector<double> in = {1.0, 2.0, c.value, 4.0};
    std::vector<float> out(4);
    const int bad = band_values_to_floats<double>(in.data(), 4, std::nullopt, out.data());
    // The refused value stands at column 2, counted from 0; the columns before it have been
    // written by then.
    EXPECT_EQ(bad, c.taken ? -1 : 2) << c.value;
    EXPECT_EQ(out[1], 2.0f);
  }
  std::vector<float> floats = {0, std::numeric_limits<float>::infinity()};
  EXPECT_EQ(band_values_to_floats<float>(floats.data(), 2, std::nullopt, floats.data()), 1);
}

TEST(BandValues, AnInfiniteNodataIsNoValueRatherThanRefused) {
  std::vector<float> values = {-std::numeric_limits<float>::infinity(), 5};
  // nodata_as passes an infinity through, and the loop compares with nodata before it tests the
  // range; in the other order column 0 would be refused.
  EXPECT_EQ(band_values_to_floats(values.data(), 2, nodata_as<float>(-kInf), values.data()), -1);
  EXPECT_TRUE(std::isnan(values[0]));
}

TEST(BandValues, SixtyFourBitIntegersAreComparedWhole) {
  // As doubles, 2^53 + 1 would be its nodata neighbour 2^53.
  const int64_t nodata = (int64_t{1} << 53) + 1;
  // Compared as doubles, columns 0 and 1 would both equal the nodata value, as 2^53 + 1 rounds to
  // 2^53. Compared as integers, only column 1 does.
  const std::vector<int64_t> in = {int64_t{1} << 53, nodata, INT64_MIN};
  std::vector<float> out(3);
  EXPECT_EQ(band_values_to_floats<int64_t>(in.data(), 3, nodata, out.data()), -1);
  EXPECT_EQ(out[0], 0x1p53f);
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_EQ(out[2], -0x1p63f);
  const std::vector<uint64_t> large = {UINT64_MAX};
  EXPECT_EQ(band_values_to_floats<uint64_t>(large.data(), 1, std::nullopt, out.data()), -1);
  // UINT64_MAX is 2^64 - 1, whose nearest float is 2^64, far inside the range.
  EXPECT_EQ(out[0], 0x1p64f);
}

// A row of floats read in place is scanned whole before any is changed:
// one value to change, late in a long row, is found wherever it lies.
TEST(BandValues, ALongRowOfFloatsInPlaceIsChangedOnlyWhereItMustBe) {
  const float largest = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float late;  // at column 38 of 41
    std::optional<float> nodata;
    int bad;
    bool no_value;
  } cases[] = {
      {"the largest float", largest, std::nullopt, -1, false},
      {"the least below zero", -std::numeric_limits<float>::denorm_min(), 7.0f, -1, false},
      {"the nodata value", 7.0f, 7.0f, -1, true},
      {"a signalling NaN", std::numeric_limits<float>::signaling_NaN(), std::nullopt, -1, true},
      {"an infinity", -inf, std::nullopt, 37, false},
      {"an infinite nodata", inf, inf, -1, true},
  };
  for (const Case& c : cases) {
    std::vector<float> values(41);
    // The row runs from -0.0 at index 0 down to -10 at index 40, so it holds neither 7 nor an
    // infinity of its own, and the minus zero shows whether signs survive.
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = -0.0f + static_cast<float>(i) * -0.25f;
    values[37] = c.late;
    const std::vector<float> before = values;
    EXPECT_EQ(band_values_to_floats<float>(values.data(), 41, c.nodata, values.data()), c.bad) << c.what;
    // Bytes are compared rather than values, since a minus zero turned into zero would pass as
    // equal.
    for (size_t i = 0; i < 37; ++i)
      EXPECT_EQ(std::memcmp(&values[i], &before[i], sizeof(float)), 0) << c.what << " at " << i;
    if (c.no_value)
      EXPECT_TRUE(quiet_nan(values[37])) << c.what;
    else
      EXPECT_EQ(std::memcmp(&values[37], &before[37], sizeof(float)), 0) << c.what;
  }
}

TEST(NodataAs, AFloatBandsNodataIsTheFloatNearestIt) {
  // GDAL writes a float's nodata as decimal text, not always exactly it.
  EXPECT_EQ(nodata_as<float>(-3.4028234663852886e38), -std::numeric_limits<float>::max());
  EXPECT_EQ(nodata_as<float>(0.1), 0.1f);
  EXPECT_EQ(nodata_as<float>(1e300), std::nullopt);
  EXPECT_EQ(nodata_as<float>(kNaN), std::nullopt);
  EXPECT_EQ(nodata_as<double>(1e300), 1e300);
  EXPECT_EQ(nodata_as<float>(kInf), std::numeric_limits<float>::infinity());
}

}  // namespace

#include "nodata_tag.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The texts GDAL writes and those a hand or another tool may, against the
// nodata value GDAL 3.6 gives for them on a band of floats (the module
// test compares with the GDAL at hand); nullopt where the text is left to
// GDAL.
TEST(FloatBandNodata, PlainTextIsReadAsGdalReadsItAndAnyOtherLeftToGdal) {
  const struct {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"-9999", -9999.0},
      {"0", 0.0},
      {"-3.4028234663852886e+38", -static_cast<double>(std::numeric_limits<float>::max())},
      {"3.4028235e38", static_cast<double>(std::numeric_limits<float>::max())},
      // Kept as a float, as GDAL keeps it.
      {"0.1", static_cast<double>(0.1f)},
      {"1E-50", 0.0},
      {" 1e5", 1e5},
      {"   -2.5", -2.5},
      {"+3", 3.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"5.e1", 50.0},
      {"nan", kNan},
      {"NaN", kNan},
      {"-nan", kNan},
      {"inf", kInf},
      {"-Inf", -kInf},
      {"+infinity", kInf},
      // No nodata at all, which the store takes as it takes a NaN.
      {"", kNan},
      // Beyond the floats, where GDAL's versions differ.
      {"1e39", std::nullopt},
      {"-3.5e38", std::nullopt},
      {"1e400", std::nullopt},
      {"1e-400", std::nullopt},
      // What atof reads otherwise, or stops at.
      {"garbage", std::nullopt},
      {"   ", std::nullopt},
      {"1,5", std::nullopt},
      {"5x", std::nullopt},
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},
      {"\t7", std::nullopt},
      {"1.#INF", std::nullopt},
      {"-1.#QNAN", std::nullopt},
      {"nanny", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> got = float_band_nodata(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << "[" << c.text << "]";
    if (!got)
      continue;
    if (std::isnan(*c.want))
      EXPECT_TRUE(std::isnan(*got)) << "[" << c.text << "] " << *got;
    else
      EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(*c.want))
          << "[" << c.text << "] " << *got;
  }
}

// The digits are rounded to the nearest double, as strtod rounds them, and
// that to the nearest float, ties to the even one: twice, as GDAL does, so
// that a text just past halfway between two floats may come to the lower.
TEST(FloatBandNodata, TheTextIsRoundedToADoubleThenToAFloat) {
  EXPECT_EQ(float_band_nodata("16777217"), 16777216.0);
  EXPECT_EQ(float_band_nodata("16777219"), 16777220.0);
  EXPECT_EQ(float_band_nodata("1.000000059604645"), 1.0 + 0x1p-23);
  EXPECT_EQ(float_band_nodata("1.00000005960464477539062500001"), 1.0);
}

}  // namespace

#include "value_format.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct Case {
  float value;
  const char* text;
};

TEST(ExponentForm, Table) {
  const Case cases[] = {
      // Zero, of either sign, has exponent +00 and no sign.
      {0.0f, "0.000000E+00"},
      {-0.0f, "0.000000E+00"},
      // Exact halves go away from zero, where ties-to-even would go down.
      {0.50390625f, "5.039063E-01"},
      {-0.50390625f, "-5.039063E-01"},
      {0.00048828125f, "4.882813E-04"},
      {12345685.0f, "1.234569E+07"},
      {-12345685.0f, "-1.234569E+07"},
      {12345675.0f, "1.234568E+07"},
      // Powers of ten, exact or as the float nearest them; rounding 0.0099999998
      // carries into the next power.
      {1.0f, "1.000000E+00"},
      {10.0f, "1.000000E+01"},
      {1e10f, "1.000000E+10"},
      {0.1f, "1.000000E-01"},
      {0.01f, "1.000000E-02"},
      {0.001f, "1.000000E-03"},
      {1e38f, "1.000000E+38"},
      {-1e-5f, "-1.000000E-05"},
      // Short expansions are filled with zeros.
      {0.125f, "1.250000E-01"},
      {-3.0f, "-3.000000E+00"},
      // Just below one, and the ends of the float range.
      {from_bits(0x3F7FFFFF), "9.999999E-01"},
      {from_bits(0x7F7FFFFF), "3.402823E+38"},
      {from_bits(0x00800000), "1.175494E-38"},
      {from_bits(0x00000001), "1.401298E-45"},
      {from_bits(0x80000001), "-1.401298E-45"},
      // The sample grid: its first steps, its smallest magnitude but zero, its
      // largest and smallest values.
      {from_bits(0x3B4A1BCC), "3.083932E-03"},
      {from_bits(0xBA9D6F3B), "-1.201130E-03"},
      {from_bits(0x3F7FFFEE), "9.999989E-01"},
      {from_bits(0xBF7FFF5C), "-9.999902E-01"},
      {from_bits(0xBF6DAEE2), "-9.284497E-01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exponent_form(c.value), c.text) << std::hexfloat << c.value;
}

TEST(ExponentForm, NotFinite) {
  EXPECT_EQ(exponent_form(INFINITY), "INF");
  EXPECT_EQ(exponent_form(-INFINITY), "-INF");
  EXPECT_EQ(exponent_form(NAN), "NAN");
}

// Away from exact halves, rounding to seven digits is the C library's too, so
// its "%.6E" checks values spread over every exponent of both signs. Its exact
// expansion ("%.120E" holds every digit of a float) tells the halves apart.
TEST(ExponentForm, AgreesWithTheCLibraryAwayFromHalves) {
  int compared = 0;
  for (std::uint64_t bits = 1; bits < 0x7F800000; bits += 99'991) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const float value = from_bits(static_cast<std::uint32_t>(bits) | sign);
      char exact[160];
      std::snprintf(exact, sizeof exact, "%.120E", static_cast<double>(value));
      const std::string digits = std::string(exact).substr(value < 0 ? 9 : 8, 114);
      if (digits.find_first_not_of('0', 1) == std::string::npos && digits[0] == '5')
        continue;
      char rounded[32];
      std::snprintf(rounded, sizeof rounded, "%.6E", static_cast<double>(value));
      ASSERT_EQ(exponent_form(value), rounded) << exact;
      ++compared;
    }
  }
  EXPECT_GT(compared, 40'000);
}

}  // namespace

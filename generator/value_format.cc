#include "value_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A natural number as its decimal digits, least significant first.
using Digits = std::vector<std::uint8_t>;

void multiply(Digits& digits, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint8_t& d : digits) {
    const std::uint64_t t = d * factor + carry;
    d = static_cast<std::uint8_t>(t % 10);
    carry = t / 10;
  }
  for (; carry > 0; carry /= 10)
    digits.push_back(static_cast<std::uint8_t>(carry % 10));
}

}  // namespace

std::string exponent_form(float value) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t significand = bits & 0x7FFFFF;
  if (field == 0 && significand == 0)
    return "0.000000E+00";

  // The value's magnitude is significand * 2^power exactly.
  int power = -149;
  if (field != 0) {
    significand |= 0x800000;
    power = field - 150;
  }
  Digits digits;
  for (std::uint32_t m = significand; m > 0; m /= 10)
    digits.push_back(static_cast<std::uint8_t>(m % 10));
  // A negative power of two is a power of five over the same power of ten, so
  // the magnitude becomes digits * 10^-shift with every digit exact. The
  // factors go in a few at a time, as many as a 32-bit multiplier holds.
  int shift = 0;
  for (int step; power > 0; power -= step) {
    step = std::min(power, 31);
    multiply(digits, std::uint64_t{1} << step);
  }
  for (int step; power < 0; power += step, shift += step) {
    step = std::min(-power, 13);
    std::uint64_t factor = 1;
    for (int k = 0; k < step; ++k)
      factor *= 5;
    multiply(digits, factor);
  }

  const int count = static_cast<int>(digits.size());
  int exponent = count - 1 - shift;
  std::uint32_t lead = 0;  // the first seven digits
  for (int i = 1; i <= 7; ++i)
    lead = lead * 10 + (i <= count ? digits[count - i] : 0);
  // What follows the seven digits is at least half a unit of the seventh
  // exactly when its first digit is 5 or more; an exact half goes up too.
  if (count > 7 && digits[count - 8] >= 5)
    ++lead;
  if (lead == 10'000'000) {
    lead = 1'000'000;
    ++exponent;
  }

  std::string text = negative ? "-" : "";
  const std::string seven = std::to_string(lead);
  text += seven[0];
  text += '.';
  text += seven.substr(1);
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  const int size = std::abs(exponent);
  text += static_cast<char>('0' + size / 10);
  text += static_cast<char>('0' + size % 10);
  return text;
}

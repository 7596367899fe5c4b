#include "nodata_tag.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "viewer/formats/gdal/band_values.h"
#include "viewer/formats/letters.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is [digits][.digits][e[sign]digits], at least one digit
// before the exponent.
bool plain_decimal(std::string_view text) {
  size_t i = 0, digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && is_digit(text[i]); ++i) ++digits;
  if (digits == 0)
    return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t start = i;
    for (; i < text.size() && is_digit(text[i]); ++i) {
    }
    if (i == start)
      return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<double> float_band_nodata(const char* text) {
  std::string_view rest(text);
  // GDAL skips spaces, and sets no nodata for an empty text.
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  if (std::strlen(text) == 0)
    return std::numeric_limits<double>::quiet_NaN();
  bool negative = false;
  if (rest.starts_with('+') || rest.starts_with('-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (same_letters(rest, "nan"))
    return std::numeric_limits<double>::quiet_NaN();
  if (same_letters(rest, "inf") || same_letters(rest, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (!plain_decimal(rest))
    return std::nullopt;
  // Decimal digits read to the nearest double, as strtod reads them in any
  // locale once GDAL has put the locale's point in.
  double value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size() || !(std::fabs(value) < kFloatEdge))
    return std::nullopt;
  // GDAL first moves a value within a ten-billionth of the largest float
  // onto it, which its rounding to the nearest float does anyway.
  const float kept = static_cast<float>(negative ? -value : value);
  return static_cast<double>(kept);
}

#include "number_scan.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

size_t count_digits(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size() && is_digit(text[i]))
    ++i;
  return i - from;
}

// Matches one of the words INF or NAN, in any case, at text[from].
// Returns its length, or 0; sets *more when the text ends inside a prefix.
size_t match_word(std::string_view text, size_t from, bool* more) {
  for (std::string_view word : {std::string_view("inf"), std::string_view("nan")}) {
    size_t i = 0;
    while (i < word.size() && from + i < text.size() && lower(text[from + i]) == word[i])
      ++i;
    if (i == word.size())
      return i;
    if (from + i == text.size() && i > 0)
      *more = true;
  }
  if (from == text.size())
    *more = true;
  return 0;
}

// The nearest float to the matched token, which holds no '+' sign.
float to_float(const char* first, const char* last) {
  float value = 0;
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error == std::errc() && end == last)
    return value;
  // Beyond the range of a float: strtof gives the infinity or the zero (or
  // the correctly rounded tiny value) that the number stands for.
  std::string copy(first, last);
  return std::strtof(copy.c_str(), nullptr);
}

}  // namespace

size_t skip_space(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i]))
    ++i;
  return i;
}

Scan scan_integer(std::string_view text, int64_t* value) {
  Scan scan;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  size_t digits = count_digits(text, i);
  scan.more = i + digits == text.size();
  if (digits == 0)
    return scan;
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
  int64_t magnitude = 0;
  for (size_t k = i; k < i + digits; ++k) {
    int digit = text[k] - '0';
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  *value = negative ? -magnitude : magnitude;
  scan.length = i + digits;
  return scan;
}

Scan scan_real(std::string_view text, float* value) {
  Scan scan;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  size_t sign = i;

  size_t whole = count_digits(text, i);
  i += whole;
  size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    fraction = count_digits(text, i + 1);
    if (whole + fraction > 0)
      i += 1 + fraction;
  }
  if (whole + fraction == 0) {
    // No digits: only the words can make a number here. A lone point
    // followed by the end of the text could still become ".5".
    size_t word = match_word(text, sign, &scan.more);
    if (sign < text.size() && text[sign] == '.' && sign + 1 == text.size())
      scan.more = true;
    if (word == 0)
      return scan;
    scan.length = sign + word;
    *value = to_float(text.data() + (text[0] == '+' ? 1 : 0), text.data() + scan.length);
    return scan;
  }

  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
      ++k;
    size_t exponent = count_digits(text, k);
    if (exponent > 0)
      end = k + exponent;
    scan.more = k + exponent == text.size();
  } else {
    scan.more = i == text.size();
  }
  scan.length = end;
  *value = to_float(text.data() + (text[0] == '+' ? 1 : 0), text.data() + end);
  return scan;
}

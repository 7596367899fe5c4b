#include "number_scan.h"

#include <algorithm>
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
  IntegerScanner scanner;
  Scan scan = scanner.take(text);
  if (scanner.found())
    *value = scanner.value();
  return scan;
}

Scan scan_real(std::string_view text, float* value) {
  RealScanner scanner;
  Scan scan = scanner.take(text);
  if (scanner.found())
    *value = scanner.value();
  return scan;
}

Scan IntegerScanner::take(std::string_view text) {
  size_t i = 0;
  bool negative = negative_;
  if (!found_ && i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t digits = count_digits(text, i);
  Scan scan;
  scan.more = i + digits == text.size();
  if (digits == 0 && !found_)
    return scan;  // a sign alone stays for the next piece
  found_ = true;
  negative_ = negative;
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
  for (size_t k = i; k < i + digits; ++k) {
    int digit = text[k] - '0';
    magnitude_ = magnitude_ > (kLimit - digit) / 10 ? kLimit : magnitude_ * 10 + digit;
  }
  scan.length = i + digits;
  return scan;
}

namespace {

// Where the exponent stops counting: far past every power of ten that can
// still make a float out of the digits, however many digit places the
// significand moves it by in any file that can be read.
constexpr int64_t kExponentCap = 100'000'000'000'000'000;

// Past this power of ten, up or down, the kept digits (and the one that
// stands for the dropped ones) give an infinity or a zero whatever they are.
constexpr int64_t kPowerBound = 100'000;

}  // namespace

void RealScanner::take_digits(std::string_view run, bool fraction) {
  size_t k = 0;
  if (kept_ == 0) {
    // Leading zeros only move the point.
    while (k < run.size() && run[k] == '0')
      ++k;
    if (fraction)
      shift_ -= static_cast<int64_t>(k);
  }
  const size_t kept = std::min(run.size() - k, static_cast<size_t>(kKeptDigits - kept_));
  std::copy(run.data() + k, run.data() + k + kept, digits_ + kept_);
  kept_ += static_cast<int>(kept);
  k += kept;
  if (fraction)
    shift_ -= static_cast<int64_t>(kept);
  else
    shift_ += static_cast<int64_t>(run.size() - k);  // whole digits not kept
  for (; k < run.size() && !dropped_non_zero_; ++k)
    dropped_non_zero_ = run[k] != '0';
}

void RealScanner::take_exponent(std::string_view run) {
  for (char c : run)
    exponent_ = std::min(exponent_ * 10 + (c - '0'), kExponentCap);
}

// Inlined: take() calls it twice, once with `reduce` false on every number.
[[gnu::always_inline]] inline size_t RealScanner::walk(std::string_view text, size_t i,
                                                       bool reduce, Part* part, bool* more) {
  *more = false;
  for (;;) {
    const size_t end = i + count_digits(text, i);
    if (reduce) {
      const std::string_view run(text.data() + i, end - i);
      if (*part == kExponent)
        take_exponent(run);
      else
        take_digits(run, *part == kFraction);
    }
    i = end;
    if (i == text.size()) {
      *more = true;
      return i;
    }
    if (*part == kExponent)
      return i;
    if (*part == kWhole && text[i] == '.') {
      *part = kFraction;
      ++i;
      continue;
    }
    if (text[i] != 'e' && text[i] != 'E')
      return i;
    // An e is the number's only when exponent digits follow it; until they
    // are seen it stays in the text, with its sign.
    size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
      ++k;
    if (k == text.size() || !is_digit(text[k])) {
      *more = k == text.size();
      return i;
    }
    if (reduce)
      exponent_negative_ = text[i + 1] == '-';
    *part = kExponent;
    i = k;
  }
}

Scan RealScanner::take(std::string_view text) {
  Scan scan;
  size_t i = 0;
  const bool fresh = part_ == kNothing;
  if (fresh) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    const size_t sign = i;
    const bool digit = i < text.size() && is_digit(text[i]);
    const bool point_digit = i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1]);
    if (!digit && !point_digit) {
      // No digits: only the words can make a number here. A lone point
      // followed by the end of the text could still become ".5"; the sign
      // and the point stay in the text until a digit is seen.
      size_t word = match_word(text, sign, &scan.more);
      if (sign < text.size() && text[sign] == '.' && sign + 1 == text.size())
        scan.more = true;
      if (word == 0)
        return scan;
      scan.length = sign + word;
      converted_ = to_float(text.data() + (text[0] == '+' ? 1 : 0), text.data() + scan.length);
      part_ = kConverted;
      return scan;
    }
    negative_ = negative;
  }
  const Part start = fresh ? kWhole : part_;
  Part part = start;
  scan.length = walk(text, i, false, &part, &scan.more);
  if (fresh && !scan.more) {
    // The whole number is in this text.
    converted_ = to_float(text.data() + (text[0] == '+' ? 1 : 0), text.data() + scan.length);
    part_ = kConverted;
  } else {
    // It may go on past this text: its digits here are reduced now.
    part = start;
    walk(text, i, true, &part, &scan.more);
    part_ = part;
  }
  return scan;
}

float RealScanner::value() const {
  if (part_ == kConverted)
    return converted_;
  int64_t power = shift_ + (exponent_negative_ ? -exponent_ : exponent_);
  // Sign, kept digits, the digit for the dropped ones, e, the power.
  char text[1 + kKeptDigits + 1 + 1 + 8];
  char* end = text;
  if (negative_)
    *end++ = '-';
  if (kept_ == 0)
    *end++ = '0';
  end = std::copy(digits_, digits_ + kept_, end);
  // A digit past the kept ones that is not zero puts the value strictly
  // between the kept digits and the next number of as many digits, where
  // no halfway point lies; a 1 after them lies there too.
  if (dropped_non_zero_) {
    *end++ = '1';
    --power;
  }
  if (power != 0) {
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, std::clamp(power, -kPowerBound, kPowerBound)).ptr;
  }
  return to_float(text, end);
}

#include "block_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "integer_runs.h"
#include "number_scan.h"

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The common shape of a value, sign, digits, point, digits, exponent, with
// at most 19 digits in all, read at text[at]. When its digits fit a float's
// significand and its power of ten is one that a float holds exactly, one
// rounded float multiplication or division gives the nearest float, as the
// full conversion would; then *value is set and *exact is true. Returns the
// length of the number, or 0 when the text does not have that shape (which
// includes an e that no exponent digit follows).
size_t lean_number(const char* text, size_t at, size_t size, float* value, bool* exact) {
  size_t i = at;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The shape a grid's writer gives every value, d.ddddddE+dd, read in one
  // go: the same digits and power as the loops below find in it.
  if (std::endian::native == std::endian::little && size - i >= 12 &&
      (size - i == 12 || !is_digit(text[i + 12]))) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    // The point put as a zero: eight digits then, d0dddddd.
    const uint64_t zeroed = word ^ (uint64_t{'.' ^ '0'} << 8);
    constexpr uint64_t kHigh = 0xf0f0f0f0f0f0f0f0, kZeros = 0x3030303030303030;
    const bool eight_digits = (zeroed & kHigh) == kZeros &&
                              ((zeroed + 0x0606060606060606) & kHigh) == kZeros;
    const char e = text[i + 8], sign = text[i + 9];
    if (((word >> 8) & 0xff) == '.' && eight_digits && (e == 'e' || e == 'E') &&
        (sign == '+' || sign == '-') && is_digit(text[i + 10]) && is_digit(text[i + 11])) {
      // The eight digits as one number, first byte most significant.
      uint64_t v = zeroed - kZeros;
      v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ff;
      v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffff;
      v = (v * 10000 + (v >> 32)) & 0xffffffff;
      const uint64_t first = static_cast<uint64_t>(text[i] - '0');
      const uint64_t digits = v - first * 9000000;  // d0dddddd less d * 10^7, plus d * 10^6
      const int magnitude = (text[i + 10] - '0') * 10 + (text[i + 11] - '0');
      const int power = (sign == '-' ? -magnitude : magnitude) - 6;
      *exact = power >= -10 && power <= 10;
      if (*exact) {
        const float m = static_cast<float>(digits);
        const float f = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
        *value = negative ? -f : f;
      }
      return i + 12 - at;
    }
  }
  uint64_t digits = 0;
  int count = 0;
  int point_shift = 0;
  for (; i < size && is_digit(text[i]); ++i, ++count)
    digits = digits * 10 + static_cast<uint64_t>(text[i] - '0');
  if (i < size && text[i] == '.') {
    for (++i; i < size && is_digit(text[i]); ++i, ++count, --point_shift)
      digits = digits * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (count == 0 || count > 19)
    return 0;
  int exponent = 0;
  if (i < size && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    bool down = false;
    if (k < size && (text[k] == '+' || text[k] == '-')) {
      down = text[k] == '-';
      ++k;
    }
    size_t first = k;
    for (; k < size && is_digit(text[k]); ++k)
      exponent = std::min(exponent * 10 + (text[k] - '0'), 100000);
    if (k == first)
      return 0;
    if (down)
      exponent = -exponent;
    i = k;
  }
  const int power = exponent + point_shift;
  *exact = digits <= (uint64_t{1} << 24) && power >= -10 && power <= 10;
  if (*exact) {
    const float m = static_cast<float>(digits);
    const float v = power >= 0 ? m * kPowers[power] : m / kPowers[-power];
    *value = negative ? -v : v;
  }
  return i - at;
}

struct Taker {
  std::vector<float>& values;
  float min = INFINITY;
  float max = -INFINITY;
  void take(float v) {
    values.push_back(v);
    min = v < min ? v : min;
    max = v > max ? v : max;
  }
};

// Scans text with no carriage return in it, from `at`; the general case.
BlockScan scan_clean(std::string_view text, size_t at, bool last, Taker& taker) {
  BlockScan result;
  const size_t size = text.size();
  for (;;) {
    while (at < size && is_space(text[at]))
      ++at;
    if (at == size)
      break;
    float v = 0;
    bool exact = false;
    size_t length = lean_number(text.data(), at, size, &v, &exact);
    const bool ended = length > 0 && (at + length < size ? is_space(text[at + length]) : last);
    if (!ended || !exact) {
      // Anything else is read as the one-by-one reads read it.
      Scan scan = scan_real(text.substr(at), &v);
      if (scan.length == 0 || !std::isfinite(v) || (scan.more && !last)) {
        result.stopped = true;
        result.rest = text.substr(at);
        break;
      }
      length = scan.length;
    }
    taker.take(v);
    at += length;
  }
  return result;
}

}  // namespace

BlockScan scan_block(std::string_view block, bool last, std::vector<float>& values,
                     std::string& scratch) {
  Taker taker{values};
  const char* const text = block.data();
  const size_t size = block.size();
  size_t at = 0;
  BlockScan result;
  IntegerRange range;
  // Numbers to take one at a time before a run of short integers is tried
  // again, after one that took nothing, doubled for every such try in a row
  // up to a few hundred: text of other numbers pays for the look at its
  // bytes only now and then, and text with no such run at all hardly ever.
  constexpr int kRetryAfter = 16;
  constexpr int kMostRetryAfter = 256;
  int retry_after = kRetryAfter;
  int one_by_one = 0;
  for (;;) {
    if (one_by_one == 0) {
      const size_t had = values.size();
      at = take_integer_run(text, size, at, values, range);
      if (values.size() == had) {
        one_by_one = retry_after;
        retry_after = std::min(2 * retry_after, kMostRetryAfter);
      } else {
        retry_after = kRetryAfter;
      }
    } else {
      --one_by_one;
    }
    while (at < size && is_space(text[at]))
      ++at;
    if (at == size)
      break;
    // The commonest number of all, a few digits alone, taken at once: at
    // most 7 digits are below 2^24, so the float is the integer exactly.
    if (is_digit(text[at])) {
      uint32_t digits = static_cast<uint32_t>(text[at] - '0');
      size_t end = at + 1;
      for (; end < size && end - at < 8 && is_digit(text[end]); ++end)
        digits = digits * 10 + static_cast<uint32_t>(text[end] - '0');
      size_t after = end;
      while (after < size && text[after] == '\r')
        ++after;
      if (end - at <= 7 && (after < size ? separates(text[after]) : last)) {
        taker.take(static_cast<float>(digits));
        at = after;
        continue;
      }
    }
    float v = 0;
    bool exact = false;
    const size_t length = lean_number(text, at, size, &v, &exact);
    // The number must end where the text ends or at white space, possibly
    // after carriage returns; else a carriage return may join it to what
    // follows, or the number has a shape of its own: the rest is then
    // scanned with the carriage returns dropped.
    size_t after = at + length;
    while (length > 0 && after < size && text[after] == '\r')
      ++after;
    const bool ended = length > 0 && exact &&
                       (after < size ? separates(text[after]) : last);
    if (!ended) {
      scratch.clear();
      scratch.reserve(size - at);
      for (size_t k = at; k < size; ++k)
        if (text[k] != '\r')
          scratch.push_back(text[k]);
      result = scan_clean(scratch, 0, last, taker);
      break;
    }
    taker.take(v);
    at = after;
  }
  result.min = taker.min;
  result.max = taker.max;
  if (range.lowest <= range.highest) {
    result.min = std::min(result.min, static_cast<float>(range.lowest));
    result.max = std::max(result.max, static_cast<float>(range.highest));
  }
  return result;
}

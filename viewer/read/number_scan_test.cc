#include "number_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct RealCase {
  const char* text;
  size_t length;  // 0: no number
  bool more;
  float value;    // ignored when no number
};

TEST(ScanReal, Table) {
  const RealCase cases[] = {
      {"1", 1, true, 1.0f},
      {"1 ", 1, false, 1.0f},
      {"-2.5\n", 4, false, -2.5f},
      {"+3", 2, true, 3.0f},
      {"1.5-2.5", 3, false, 1.5f},  // a signed value right behind is a second value
      {".5 ", 2, false, 0.5f},
      {"5. ", 2, false, 5.0f},
      {"-.25x", 4, false, -0.25f},
      {"1e3 ", 3, false, 1000.0f},
      {"2.5E-2,", 6, false, 0.025f},
      {"7e+1 ", 4, false, 70.0f},
      {"1ex", 1, false, 1.0f},  // an exponent needs digits: the number is 1
      {"1e+x", 1, false, 1.0f},
      {"1e", 1, true, 1.0f},
      {"1e-", 1, true, 1.0f},
      {"0.1 ", 3, false, 0.1f},  // nearest float, not a double rounded twice
      {"3.4028235e38 ", 12, false, 3.4028235e38f},
      {"1e-45 ", 5, false, 1e-45f},  // the smallest subnormal
      {"abc", 0, false, 0},
      {"-abc", 0, false, 0},
      {". ", 0, false, 0},
      {".", 0, true, 0},
      {"-", 0, true, 0},
      {"", 0, true, 0},
      {"e5", 0, false, 0},
      {"\x1a", 0, false, 0},
      {"in", 0, true, 0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    float value = -99.0f;
    Scan scan = scan_real(c.text, &value);
    EXPECT_EQ(scan.length, c.length);
    EXPECT_EQ(scan.more, c.more);
    EXPECT_EQ(value, c.length ? c.value : -99.0f);  // a failed scan stores nothing
  }
}

TEST(ScanReal, BeyondTheFloats) {
  float value = 0;
  EXPECT_EQ(scan_real("1e39 ", &value).length, 4u);
  EXPECT_TRUE(std::isinf(value) && value > 0);
  EXPECT_EQ(scan_real("-1e400 ", &value).length, 6u);
  EXPECT_TRUE(std::isinf(value) && value < 0);
  EXPECT_EQ(scan_real("1e-50 ", &value).length, 5u);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(scan_real("-INF ", &value).length, 4u);
  EXPECT_TRUE(std::isinf(value) && value < 0);
  EXPECT_EQ(scan_real("nan ", &value).length, 3u);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(scan_real("+Inf ", &value).length, 4u);
  EXPECT_TRUE(std::isinf(value) && value > 0);
}

TEST(ScanReal, ManyDigits) {
  std::string text = "0." + std::string(2000, '3') + " ";
  float value = 0;
  EXPECT_EQ(scan_real(text, &value).length, text.size() - 1);
  EXPECT_EQ(value, 1.0f / 3.0f);
}

TEST(ScanInteger, Table) {
  struct Case {
    const char* text;
    size_t length;
    bool more;
    int64_t value;
  };
  const Case cases[] = {
      {"100 ", 3, false, 100},
      {"100.0", 3, false, 100},  // stops at the point and leaves ".0"
      {"-7\n", 2, false, -7},
      {"+12x", 3, false, 12},
      {"12", 2, true, 12},
      {"99999999999999999999999 ", 23, false, INT64_MAX},
      {"-99999999999999999999999 ", 24, false, -INT64_MAX},
      {"1e3", 1, false, 1},
      {".5", 0, false, 0},
      {"-", 0, true, 0},
      {"x", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t value = -99;
    Scan scan = scan_integer(c.text, &value);
    EXPECT_EQ(scan.length, c.length);
    EXPECT_EQ(scan.more, c.more);
    EXPECT_EQ(value, c.length ? c.value : -99);
  }
}

// Feeds text to a scanner as the reads do: in pieces of `piece` bytes, the
// bytes a take leaves coming again in front of the next piece. Returns the
// bytes taken in all.
template <typename Scanner>
size_t take_in_pieces(Scanner& scanner, std::string_view text, size_t piece) {
  std::string window;
  size_t fed = 0;
  size_t taken = 0;
  for (;;) {
    const size_t n = std::min(piece, text.size() - fed);
    window.append(text.substr(fed, n));
    fed += n;
    Scan scan = scanner.take(window);
    window.erase(0, scan.length);
    taken += scan.length;
    if (!scan.more || fed == text.size())
      return taken;
  }
}

// The exact decimal digits of odd * 2^-150, an odd multiple of 5^150.
std::string dyadic_digits(uint32_t odd) {
  std::string digits = std::to_string(odd);
  for (int i = 0; i < 150; ++i) {
    int carry = 0;
    for (size_t k = digits.size(); k-- > 0;) {
      const int d = (digits[k] - '0') * 5 + carry;
      digits[k] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry)
      digits.insert(digits.begin(), static_cast<char>('0' + carry));
  }
  return digits;
}

std::string many(size_t n, char c) { return std::string(n, c); }

std::string pattern(size_t n) {
  std::string digits(n, '0');
  for (size_t i = 0; i < n; ++i)
    digits[i] = static_cast<char>('1' + (i * 7) % 9);
  return digits;
}

// Long numbers, each followed by a byte that ends it, read in pieces of
// many sizes: the value is the one the whole text converted at once gives
// (the C library's strtof, which rounds correctly however long the text),
// to the bit, and the number ends where it did.
TEST(RealScanner, LongNumbersGiveTheWholeConversion) {
  const std::string million = many(1000000, '0');
  // 1 + 2^-24 lies halfway between 1 and the next float: alone it goes to
  // the even neighbour, 1; a digit that is not zero however far behind it
  // decides for the float above.
  const std::string halfway = "1.000000059604644775390625";
  // Halfway between the largest float and 2^128: the value from which the
  // reads give an infinity.
  const std::string overflow = "340282356779733661637539395458142568448";
  const std::string cases[] = {
      "0." + many(2000, '3'),
      pattern(500000) + "." + pattern(500000) + "e-499990",
      million + "3.5",
      "-0." + million + "15e1000001",
      "+" + pattern(1000000) + "E-999990",
      halfway,
      halfway + million,
      halfway + million + "1",
      "-" + halfway + million + "1e0",
      "1.0000000596046447753906249" + many(1000000, '9'),
      "0.000000001" + halfway.substr(2) + million + "1e9",
      // Halfway points with the most digits that a float's can have, at the
      // smallest exponent: between 0 and the smallest float, between two
      // subnormals at the top of their range, and two whose tie goes up.
      dyadic_digits(1) + "e-150",
      dyadic_digits(3) + "e-150",
      dyadic_digits((1u << 25) - 1) + "e-150",
      dyadic_digits(1) + million + "1e-1000151",
      dyadic_digits((1u << 25) - 3) + "e-150",
      dyadic_digits((1u << 25) - 3) + "0000001e-157",
      overflow,
      "34028235677973366163753939545814256844" + many(100000, '7') + "e-99999",
      overflow + "." + million,
      "-" + overflow.substr(0, 38) + "7." + many(100000, '9'),
      "1e999999999999",
      "-1e999999999999",
      "1e-999999999999",
      "-1e-999999999999",  // a zero that keeps its sign
      "0." + many(399, '0') + "1e400",
      "0." + million + "1e1000000",
      "1e" + many(30, '9'),
      "1e-" + million + "1",
      "1e+" + million + "5",
      "0." + million + "1e99999999999999999999999999999999",
      pattern(100000) + "e-9223372036854775808",
      million + "e99999999999999",  // zero however far it is moved
      "-" + million,
      "5." + million,
      "." + million + "7e1000001",
  };
  const char* ends[] = {" ", "x", "e", "e+", "-1"};
  for (const std::string& number : cases) {
    SCOPED_TRACE(number.substr(0, 60) + "... (" + std::to_string(number.size()) + " bytes)");
    const float whole = std::strtof(number.c_str(), nullptr);
    for (const char* end : ends) {
      const std::string text = number + end;
      for (size_t piece : {size_t{1}, size_t{4093}, size_t{65536}, text.size()}) {
        SCOPED_TRACE(std::string("end \"") + end + "\", pieces of " + std::to_string(piece));
        if (piece == 1 && number.size() > 200000 && end[0] != ' ')
          continue;  // one end is enough to follow a long number byte by byte
        RealScanner scanner;
        EXPECT_EQ(take_in_pieces(scanner, text, piece), number.size());
        ASSERT_TRUE(scanner.found());
        EXPECT_EQ(std::bit_cast<uint32_t>(scanner.value()), std::bit_cast<uint32_t>(whole))
            << scanner.value() << " against " << whole;
      }
    }
  }
}

// Every short text, cut at every place, reads as it reads whole: where the
// number ends, whether the text ran out inside it, and its value.
TEST(RealScanner, AnyCutGivesTheWholeScan) {
  const char* texts[] = {"1.5-2.5", "-.25e-3 ", "+7e+1x", "1e+x", "1ex", "2.E5.", "5.",
                         "1e",      "1e-",      ".5",     ".",    "-.",  "-",    "in",
                         "-Inf ",   "nanx",     "abc",    "e5",   "00.0e00 ", "3\x1a"};
  for (const char* text : texts) {
    const std::string_view whole_text(text);
    float whole = -99;
    const Scan scan = scan_real(whole_text, &whole);
    for (size_t piece = 1; piece <= whole_text.size(); ++piece) {
      SCOPED_TRACE(std::string(text) + " in pieces of " + std::to_string(piece));
      RealScanner scanner;
      EXPECT_EQ(take_in_pieces(scanner, whole_text, piece), scan.length);
      ASSERT_EQ(scanner.found(), scan.length > 0);
      if (scanner.found()) {
        const float value = scanner.value();
        EXPECT_TRUE(std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(whole) ||
                    (std::isnan(value) && std::isnan(whole)));
      }
    }
  }
}

TEST(IntegerScanner, LongIntegersInPieces) {
  const std::string million = many(1000000, '0');
  const struct {
    std::string text;
    int64_t value;
  } cases[] = {
      {million + "42", 42},
      {"-" + million + "42", -42},
      {"+" + many(1000000, '9'), INT64_MAX},
      {"-" + many(1000000, '9'), -INT64_MAX},
      {"1" + million, INT64_MAX},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775808", -INT64_MAX},
      {"-3", -3},
  };
  for (const auto& c : cases) {
    for (const char* end : {" ", ".0", "-1"}) {
      const std::string text = c.text + end;
      for (size_t piece : {size_t{1}, size_t{4093}, text.size()}) {
        SCOPED_TRACE(c.text.substr(0, 40) + end + " in pieces of " + std::to_string(piece));
        IntegerScanner scanner;
        EXPECT_EQ(take_in_pieces(scanner, text, piece), c.text.size());
        ASSERT_TRUE(scanner.found());
        EXPECT_EQ(scanner.value(), c.value);
        int64_t whole = 0;
        EXPECT_EQ(scan_integer(text, &whole).length, c.text.size());
        EXPECT_EQ(whole, c.value);
      }
    }
  }
  IntegerScanner sign_alone;
  EXPECT_EQ(take_in_pieces(sign_alone, "-x", 1), 0u);  // a sign alone is no number
  EXPECT_FALSE(sign_alone.found());
}

TEST(SkipSpace, EveryBlankKind) {
  EXPECT_EQ(skip_space(" \t\n\v\f\r7"), 6u);
  EXPECT_EQ(skip_space("7 "), 0u);
  EXPECT_EQ(skip_space("   "), 3u);
}

}  // namespace

/*
 * Checks the number scans against texts whose outcome depends on the byte where the number stops.
 * Table rows give a text, the bytes to be taken, whether further text could change the result, and
 * the value. Many texts end in a blank or another byte that cannot continue the number, which
 * settles it; the same digits at the very end of the text leave it open.
 */
#include "number_scan.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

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
  // With "1e-" the scan takes one byte, as no exponent digit follows, yet reports more, because
  // the text ended where such a digit could still come.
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
  // The length covers the whole token even when the value overflows, so a reader moves past it
  // instead of meeting its tail as another number.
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
  // The closing blank is not part of the number, hence the length of size() - 1.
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
  // The magnitude is capped before the sign is applied, so a negative number too large for the
  // type gives -INT64_MAX and not INT64_MIN.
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

TEST(SkipSpace, EveryBlankKind) {
  EXPECT_EQ(skip_space(" \t\n\v\f\r7"), 6u);
  EXPECT_EQ(skip_space("7 "), 0u);
  // Text that is nothing but blanks is skipped to its end, giving its full size.
  EXPECT_EQ(skip_space("   "), 3u);
}

}  // namespace

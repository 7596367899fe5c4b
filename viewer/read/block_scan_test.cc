#include "block_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "number_scan.h"

namespace {

struct Case {
  const char* name;
  std::string block;
  bool last;  // the text ends with the block
  std::vector<float> values;
  bool stopped;
  const char* rest;  // where the reads one by one take over, when stopped
};

// What one block gives: its values in order, and whether and where it stops
// for the reads one by one.
TEST(ScanBlock, Table) {
  const Case cases[] = {
      {"plain values", "1 2.5 -3e2\n", false, {1, 2.5f, -300}, false, ""},
      {"other white space", "\t1\v2\f3 \n", false, {1, 2, 3}, false, ""},
      {"nothing", "", true, {}, false, ""},
      {"only white space", " \r\n\t\r", true, {}, false, ""},
      {"line ends of either kind", "4\r\n5\n6\r\n", false, {4, 5, 6}, false, ""},
      {"a carriage return joins a number", "1\r2 3.\r5 -\r7\n", false, {12, 3.5f, -7}, false, ""},
      {"a signed value right behind", "1.5-2.5+3e2-.5 ", false, {1.5f, -2.5f, 300, -0.5f}, false, ""},
      {"beyond the quick path", "16777217 1e11 0.1000000000000000000001 ", false,
       {16777216.0f, 1e11f, 0.1f}, false, ""},
      {"an e without digits ends the number", "2e 3\n", false, {2}, true, "e 3\n"},
      {"a word", "1 2 abc 4 ", false, {1, 2}, true, "abc 4 "},
      {"a word glued to a number", "1 2x 3 ", false, {1, 2}, true, "x 3 "},
      {"a word after a carriage return", "1 2\r3 x 4\n", false, {1, 23}, true, "x 4\n"},
      {"a lone sign", "1 - 2 ", false, {1}, true, "- 2 "},
      {"beyond the floats", "1 1e39 2 ", false, {1}, true, "1e39 2 "},
      {"words of infinity", "1 -INF 2 ", false, {1}, true, "-INF 2 "},
      {"not a number", "1 nan 2 ", false, {1}, true, "nan 2 "},
      // A block cut by the end of what could be read, not by white space:
      // the number at its end may go on.
      {"cut inside a number", "1 2 34", false, {1, 2}, true, "34"},
      {"cut inside a number, after a return", "1 2\r", false, {1}, true, "2"},
      {"cut inside an exponent", "1 2e", false, {1}, true, "2e"},
      {"cut after a sign", "1 -", false, {1}, true, "-"},
      // At the end of the text the number ends with it.
      {"last block, number at its end", "1 2 34", true, {1, 2, 34}, false, ""},
      {"last block, return at its end", "1 2\r", true, {1, 2}, false, ""},
      {"last block, exponent without digits", "1 2e", true, {1, 2}, true, "e"},
      {"last block, a lone sign", "1 -", true, {1}, true, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> values;
    std::string scratch;
    BlockScan scan = scan_block(c.block, c.last, values, scratch);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(scan.stopped, c.stopped);
    if (c.stopped) {
      EXPECT_EQ(scan.rest, c.rest);
    }
    if (!c.values.empty()) {
      EXPECT_EQ(scan.min, *std::min_element(c.values.begin(), c.values.end()));
      EXPECT_EQ(scan.max, *std::max_element(c.values.begin(), c.values.end()));
    }
  }
}

// Plain digits, the commonest values, taken in one go: up to 7 digits, and
// only where the number surely ends; anything else the full scan takes, to
// the same values.
TEST(ScanBlock, PlainDigitsAtTheirEdges) {
  const Case cases[] = {
      {"short integers, both line ends", "0 7 42 99\r\n3\n10\r\n", false, {0, 7, 42, 99, 3, 10}, false, ""},
      {"seven and eight digits", "9999999 16777217 99999999 0000007 ", false,
       {9999999, 16777216.0f, 1e8f, 7}, false, ""},
      {"digits then a point or an exponent", "12. 12.5 12e1 12E-1 ", false, {12, 12.5f, 120, 1.2f}, false, ""},
      {"returns before the blank", "5\r\r 6\r\r\n", false, {5, 6}, false, ""},
      {"a return joins digits", "12\r34 5\r\r6 ", false, {1234, 56}, false, ""},
      {"digits glued to a word", "1 23abc 4 ", false, {1, 23}, true, "abc 4 "},
      {"digits then returns at the cut", "1 23\r\r", false, {1}, true, "23"},
      {"digits then returns at the end", "1 23\r\r", true, {1, 23}, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<float> got;
    std::string scratch;
    const BlockScan scan = scan_block(c.block, c.last, got, scratch);
    const std::string unstopped = "(every value taken)";
    EXPECT_EQ(got, c.values) << c.name;
    EXPECT_EQ(scan.stopped ? std::string(scan.rest) : unstopped, c.stopped ? c.rest : unstopped) << c.name;
  }
}

// The shape a grid's writer gives every value, d.ddddddE+dd, read in one go:
// for every exponent, sign and digit, the value is the exact scan's, bit for
// bit, and a number that only begins with that shape is read whole.
TEST(ScanBlock, WrittenShapeAsTheExactScan) {
  std::vector<std::string> numbers;
  for (const char* sign : {"", "-", "+"})
    for (const char* mark : {"E", "e"})
      for (int exponent = -40; exponent <= 40; ++exponent)
        for (const char* mantissa : {"0.000000", "1.000000", "9.999999", "8.414710", "3.402823", "1.175494"}) {
          char text[40];
          std::snprintf(text, sizeof text, "%s%s%s%c%02d", sign, mantissa, mark, exponent < 0 ? '-' : '+',
                        exponent < 0 ? -exponent : exponent);
          numbers.push_back(text);
        }
  // Near misses: a third exponent digit, a digit short, a point elsewhere.
  for (const char* other : {"1.000000E+001", "1.000000E+1", "1.00000E+01", "10.00000E+01", "1.0000000E+01",
                            "1.000000E-045", "1.0000a0E+01"})
    numbers.push_back(other);
  for (const std::string& number : numbers) {
    SCOPED_TRACE(number);
    float expected = 0;
    const Scan exact = scan_real(number, &expected);
    for (const std::string& around : {number + "\r\n", "   " + number + " ", number}) {
      std::vector<float> got;
      std::string scratch;
      const BlockScan scan = scan_block(around, true, got, scratch);
      if (exact.length != number.size() || !std::isfinite(expected)) {
        EXPECT_TRUE(scan.stopped);
        continue;
      }
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(std::bit_cast<uint32_t>(got[0]), std::bit_cast<uint32_t>(expected));
    }
  }
}

// The values go after those already there, as the blocks of a text follow
// one another.
TEST(ScanBlock, AppendsToTheValuesBefore) {
  std::vector<float> values{7};
  std::string scratch;
  BlockScan scan = scan_block("8 9\n", false, values, scratch);
  EXPECT_EQ(values, (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(scan.min, 8);  // of this block's values
  EXPECT_EQ(scan.max, 9);
}

}  // namespace

#include "integer_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "block_scan.h"
#include "number_scan.h"

namespace {

// What the reads one by one make of a text that ends with the block: the
// carriage returns dropped, then number after number, up to the first byte
// that no number begins with or the first value beyond the floats.
struct OneByOne {
  std::vector<float> values;
  bool stopped = false;
  std::string rest;  // from where they stopped, carriage returns dropped
};

OneByOne read_one_by_one(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != '\r')
      clean.push_back(c);
  OneByOne got;
  std::string_view rest(clean);
  for (;;) {
    rest.remove_prefix(skip_space(rest));
    if (rest.empty())
      return got;
    float v = 0;
    const Scan scan = scan_real(rest, &v);
    if (scan.length == 0 || !std::isfinite(v)) {
      got.stopped = true;
      got.rest = rest;
      return got;
    }
    got.values.push_back(v);
    rest.remove_prefix(scan.length);
  }
}

std::string without_returns(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r')
      out.push_back(c);
  return out;
}

// The block scan, runs of short integers and all, against the reads one by
// one on the same text.
// The text with its white space other than blanks written out, for a trace.
std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

void expect_as_one_by_one(const std::string& text) {
  SCOPED_TRACE(testing::Message() << "text: \"" << shown(text) << "\"");
  const OneByOne want = read_one_by_one(text);
  std::vector<float> values;
  std::string scratch;
  const BlockScan scan = scan_block(text, true, values, scratch);
  ASSERT_EQ(values.size(), want.values.size())
      << testing::PrintToString(values) << " against " << testing::PrintToString(want.values);
  for (size_t i = 0; i < values.size(); ++i) {
    // Bit for bit, so that -0 and 0 differ.
    ASSERT_EQ(std::signbit(values[i]), std::signbit(want.values[i])) << "value " << i;
    ASSERT_EQ(values[i], want.values[i]) << "value " << i;
  }
  EXPECT_EQ(scan.stopped, want.stopped);
  if (scan.stopped && want.stopped) {
    EXPECT_EQ(without_returns(scan.rest), want.rest);
  }
  if (!values.empty()) {
    float lo = values[0], hi = values[0];
    for (float v : values) {
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    EXPECT_EQ(scan.min, lo);
    EXPECT_EQ(scan.max, hi);
  }
}

TEST(ShortDigitsValue, EveryLength) {
  // Numbers of 1 to 7 digits, leading zeros and all, followed by bytes
  // that are not digits.
  const char* const cases[] = {"0",      "7",       "42",      "09",      "100",
                               "999",    "1234",    "0000",    "54321",   "99999",
                               "123456", "000001",  "1000000", "9999999", "0000007",
                               "8765432"};
  for (const char* digits : cases) {
    std::string text = std::string(digits) + " x\r\n-9.5e";
    const unsigned len = static_cast<unsigned>(std::string_view(digits).size());
    EXPECT_EQ(short_digits_value(text.data(), len), std::stoul(digits)) << digits;
  }
}

struct RunCase {
  const char* name;
  std::string text;           // followed by enough blanks for the run to reach
  std::vector<float> values;  // what the run takes
  size_t stop;                // where it stops
};

// What a run takes, and where it leaves the rest to the exact scan.
TEST(IntegerRun, TakesShortIntegersAndStopsBeforeAnythingElse) {
  const RunCase cases[] = {
      {"one to seven digits", "1 22 333 4444 55555 666666 7777777 x", {1, 22, 333, 4444, 55555, 666666, 7777777}, 35},
      {"eight digits stop it", "5 12345678 6", {5}, 2},
      {"leading zeros", "007 0000000 00 x", {7, 0, 0}, 15},
      {"a sign", "1 2 -3 4", {1, 2}, 4},
      {"a plus sign", "1 +3", {1}, 2},
      {"a point", "1 2.5 3", {1}, 2},
      {"an exponent", "1 2e3 3", {1}, 2},
      {"a word glued on", "1 23x 4", {1}, 2},
      {"a word alone", "1 2 abc 3", {1, 2}, 4},
      {"a byte from 0x80 up", "1 2 \xc3\xa9 3", {1, 2}, 4},
      {"line ends of both kinds and blank lines", "1\r\n2\n\n\r\n\r\n3\r\n x", {1, 2, 3}, 14},
      {"other white space", "1\t2\v3\f4  \t x", {1, 2, 3, 4}, 11},
      {"a return between digits joins them", "1 2\r3 4", {1}, 2},
      {"two returns", "1 2\r\r\n3", {1}, 2},
      {"a return before a number", "1 \r2 3", {1}, 2},
      {"a return before a point joins them", "1 2\r.5 3", {1}, 2},
      {"a return before a word", "1 2\rx 3", {1}, 2},
      {"nothing at the start", "-1 2 3", {}, 0},
      {"only white space", " \n\t ", {}, 63},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text + std::string(100, ' ');
    std::vector<float> values{-1};  // taken after what is there
    IntegerRange range;
    const size_t stop = take_integer_run(text.data(), text.size(), 0, values, range);
    std::vector<float> want{-1};
    want.insert(want.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(values, want);
    // White space in front of the stop may or may not be passed.
    EXPECT_LE(stop, c.stop) << "stopped at " << stop;
    for (size_t i = stop; i < c.stop; ++i)
      EXPECT_TRUE(is_space(text[i])) << "stopped at " << stop;
    if (!c.values.empty()) {
      EXPECT_EQ(static_cast<float>(range.lowest), *std::min_element(c.values.begin(), c.values.end()));
      EXPECT_EQ(static_cast<float>(range.highest), *std::max_element(c.values.begin(), c.values.end()));
    } else {
      EXPECT_GT(range.lowest, range.highest);
    }
  }
}

// The last bytes of the text are never taken: whether a number there has
// ended, and how, is the exact scan's to say.
TEST(IntegerRun, LeavesTheEndOfTheText) {
  const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32";
  ASSERT_LT(text.size(), kIntegerRunReach + 16);
  std::vector<float> values;
  IntegerRange range;
  const size_t stop = take_integer_run(text.data(), text.size(), 0, values, range);
  EXPECT_LE(text.size() - stop, kIntegerRunReach);
  // The numbers before the stop, all of them, and nothing beyond.
  const OneByOne before = read_one_by_one(text.substr(0, stop));
  EXPECT_EQ(values, before.values);
  EXPECT_TRUE(stop == 0 || is_space(text[stop]) || is_space(text[stop - 1]));
}

// Numbers of every length at every place against the 64-byte windows that
// the run looks at, and across the window's edge: the same as one by one.
TEST(IntegerRun, NumbersAcrossTheWindowsEdges) {
  const char* const tails[] = {"5 ", "12 ", "123\n", "1234567 ", "12345678 ", "-3 ", "4.5 ",
                               "6\r\n", "7\r8 ", "9x ", "\t\t1\r\n\r\n", "99999999999 "};
  for (size_t lead = 0; lead < 140; ++lead)
    for (const char* tail : tails) {
      // Numbers of one and two digits up to the place, then the tail, then
      // more of them.
      std::string text;
      for (size_t i = 0; text.size() + 3 <= lead; ++i)
        text += std::to_string((i * 37) % 100) + (i % 5 == 4 ? "\r\n" : " ");
      text.resize(lead, ' ');
      text += tail;
      for (int i = 0; i < 40; ++i)
        text += std::to_string((i * 53) % 100) + " ";
      expect_as_one_by_one(text);
      if (testing::Test::HasFailure())
        return;
    }
}

// The block scan, with its runs, gives what the reads one by one give, on
// texts mixed from short integers and everything that the runs leave to the
// exact scan.
TEST(IntegerRun, BlockScanAsOneByOne) {
  const char* const pieces[] = {"1",   "42",  "7",     "99",    "0",   "000123", "1234567",
                                "12345678", "-5", "+6",  "2.5",   ".5",  "1e3",    "-0",
                                "inf", "nan", "abc", "1e39",  " ",   "\t",     "\n",
                                "\r\n", "\r", "\n\n", "\v",   "\f",  "  ",
                                ".",   "e",   "x",     "-"};
  const size_t count = sizeof pieces / sizeof pieces[0];
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>(state >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = next() % 400;
    // Mostly the runs' own text, now and then a piece of any kind.
    const bool plain = round % 3 != 0;
    while (text.size() < length) {
      const size_t pick = next() % 100;
      if (plain && pick < 90)
        text += std::to_string(next() % 100) + ((pick % 9 == 0) ? "\r\n" : " ");
      else
        text += pieces[next() % count];
    }
    expect_as_one_by_one(text);
    if (testing::Test::HasFailure())
      return;
  }
}

}  // namespace

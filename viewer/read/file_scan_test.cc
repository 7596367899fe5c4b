// A regular file's values read by threads that read their own blocks,
// against the reads one by one of the same file: the same store, report and
// number of progress calls, however the text falls into blocks.
#include "file_scan.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_memory_file.h"

namespace {

struct Outcome {
  std::vector<float> store;
  ValueReport report;
  size_t rows_begun = 0;
  float next = -7;  // what a read after a short file's values finds
};

constexpr float kUnset = -12345.0f;

// Reads the header from the file, lets `change` alter the file (as a file
// may change after it is opened), then reads the values with `read`.
template <typename Read, typename Change>
Outcome read_file(const std::string& text, Read read, Change change) {
  MemoryFile file(text);
  TextSource source(file.fd(), TextSource::kDosText);
  const GridHeader header = read_header(source);
  change(file.fd());
  const auto rows = static_cast<size_t>(header.rows);
  const auto columns = static_cast<size_t>(header.columns);
  Outcome out;
  out.store.assign(rows * columns, kUnset);
  std::function<void()> on_row = [&] { ++out.rows_begun; };
  out.report = read(source, out.store.data(), rows, columns, on_row);
  if (!out.report.complete)
    read_real(source, &out.next);
  return out;
}

void expect_same(const Outcome& a, const Outcome& b) {
  ASSERT_EQ(a.store.size(), b.store.size());
  // After a value beyond the floats the grid is refused, and the store past
  // it is never looked at.
  const size_t kept = a.report.non_finite ? a.report.end_index : a.store.size();
  size_t same = 0;
  while (same < kept && std::memcmp(&a.store[same], &b.store[same], sizeof(float)) == 0)
    ++same;
  EXPECT_EQ(same, kept) << "the stores differ first at " << same << ": " << a.store[same]
                        << " against " << b.store[same];
  EXPECT_EQ(a.report.read, b.report.read);
  EXPECT_EQ(a.report.complete, b.report.complete);
  EXPECT_EQ(a.report.non_finite, b.report.non_finite);
  EXPECT_EQ(a.report.end_index, b.report.end_index);
  EXPECT_EQ(a.report.min, b.report.min);
  EXPECT_EQ(a.report.max, b.report.max);
  EXPECT_EQ(a.rows_begun, b.rows_begun);
  EXPECT_EQ(a.next, b.next);
}

// The file read both ways, with several thread counts and block sizes, after
// the same change to it.
template <typename Change>
void check_all_ways(const std::string& text, Change change) {
  const Outcome expected = read_file(text, read_values_one_by_one, change);
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    for (size_t block : {64u, 100u, 1000u, 4096u}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", block " + std::to_string(block));
      const ReadPlan plan{threads, block};
      Outcome got = read_file(
          text,
          [&](TextSource& source, float* store, size_t rows, size_t columns,
              const std::function<void()>& on_row) {
            return read_file_values(source, store, rows, columns, on_row, plan);
          },
          change);
      expect_same(got, expected);
    }
  }
}

void check_all_ways(const std::string& text) {
  check_all_ways(text, [](int) {});
}

// Values of many shapes over lines of `line` values, `count` of them.
std::string many_values(int count, int line, const char* line_end, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text;
  for (int i = 0; i < count; ++i) {
    char word[64];
    switch (pick(4)) {
      case 0:
        std::snprintf(word, sizeof word, "%d", pick(100));
        break;
      case 1:
        std::snprintf(word, sizeof word, "%15.6E", std::sin(i * 0.37));
        break;
      case 2:
        std::snprintf(word, sizeof word, "%.*f", pick(9), (pick(2) ? -1 : 1) * pick(100000) / 977.0);
        break;
      default:
        std::snprintf(word, sizeof word, "%.*e", pick(12), std::ldexp(1.0 + pick(1000) / 7.0, pick(60) - 30));
        break;
    }
    text += word;
    text += (i + 1) % line == 0 ? line_end : " ";
  }
  return text;
}

// Integers of one and two digits alone, the text that the block scan takes
// in runs, over lines of `line` values, with tabs among the blanks now and
// then and a blank line after every `blank_every` lines (0: none).
std::string short_integers(int count, int line, const char* line_end, int blank_every) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string((i * 37 + i / 13) % 100);
    const bool ends_line = (i + 1) % line == 0;
    text += ends_line ? line_end : (i % 11 == 5 ? "\t" : " ");
    if (ends_line && blank_every > 0 && ((i + 1) / line) % blank_every == 0)
      text += line_end;
  }
  return text;
}

std::string grid(size_t columns, size_t rows, const std::string& values) {
  return std::to_string(columns) + " " + std::to_string(rows) + "\r\n" + values;
}

struct Case {
  const char* name;
  std::string text;
};

class FileScanMatches : public testing::TestWithParam<Case> {};

TEST_P(FileScanMatches, TheReadsOneByOne) { check_all_ways(GetParam().text); }

std::string with_at(std::string text, size_t at, const std::string& what) {
  return text.insert(std::min(at, text.size()), what);
}

const std::string kValues = many_values(3000, 10, "\r\n", 1);
const std::string kShort = short_integers(9000, 30, "\r\n", 7);

INSTANTIATE_TEST_SUITE_P(
    Files, FileScanMatches,
    testing::Values(
        Case{"crlf_rows", grid(10, 300, kValues)},
        Case{"lf_rows", grid(7, 400, many_values(2800, 7, "\n", 2))},
        Case{"all_on_one_line", grid(50, 60, many_values(3000, 3001, "", 3))},
        Case{"no_line_end_at_the_end", grid(10, 300, kValues.substr(0, kValues.size() - 2))},
        Case{"fewer_values_than_places", grid(10, 400, kValues)},
        Case{"more_values_than_places", grid(10, 100, kValues)},
        Case{"ctrl_z_in_the_middle", grid(10, 300, with_at(kValues, 17000, "\x1a"))},
        Case{"ctrl_z_inside_a_number", grid(10, 300, with_at(kValues, 20001, "1\x1a" "2"))},
        Case{"a_word_in_the_middle", grid(10, 300, with_at(kValues, 15000, " abc "))},
        Case{"a_value_beyond_the_floats", grid(10, 300, with_at(kValues, 9000, " 1e39 "))},
        Case{"returns_inside_numbers", grid(10, 300, with_at(kValues, 12000, "1\r\r2.\r5\r "))},
        Case{"a_number_longer_than_a_block",
             grid(10, 300, with_at(kValues, 8000, " 1" + std::string(9000, '0') + " "))},
        Case{"long_blank_stretches",
             grid(10, 300, with_at(kValues, 5000, std::string(20000, ' ')))},
        Case{"shorter_than_a_block", grid(3, 2, "1 2 3\r\n4 5 6\r\n")},
        Case{"shorter_than_a_block_without_line_end", grid(3, 2, "1 2 3\r\n4 5 6")},
        Case{"header_alone", grid(3, 2, "")},
        // Runs of short integers, borders among them everywhere, and what
        // the runs leave to the exact scan in their midst.
        Case{"short_integers", grid(30, 300, kShort)},
        Case{"short_integers_lf_rows", grid(30, 300, short_integers(9000, 30, "\n", 3))},
        Case{"short_integers_with_signs_and_points",
             grid(30, 300, with_at(with_at(kShort, 9001, " -5 +7 2.5 "), 4000, " 1e1 -0 "))},
        Case{"short_integers_with_long_ones",
             grid(30, 300, with_at(with_at(kShort, 7000, " 1234567 12345678 "), 3001, " 0000000001 "))},
        Case{"short_integers_with_a_word", grid(30, 300, with_at(kShort, 12000, " x "))},
        Case{"short_integers_with_returns_inside",
             grid(30, 300, with_at(kShort, 6000, " 1\r2 3\r.5 "))},
        Case{"short_integers_too_few", grid(30, 400, kShort)}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The file cut short or grown after its header was read, as a file may
// change while it is read: the blocks find its end where it is then.
TEST(FileScan, ReadsAFileAsItIsWhenItChangedSize) {
  const std::string text = grid(10, 300, kValues);
  for (off_t length : {off_t{10}, off_t{5000}, off_t{4096 + 64}, off_t{20000}}) {
    SCOPED_TRACE("cut to " + std::to_string(length));
    check_all_ways(text, [length](int fd) { ASSERT_EQ(ftruncate(fd, length), 0); });
  }
  check_all_ways(text, [](int fd) {
    const std::string more = " 7 8 9 " + kValues;
    ASSERT_EQ(pwrite(fd, more.data(), more.size(), lseek(fd, 0, SEEK_END)),
              static_cast<ssize_t>(more.size()));
  });
}

// Long files go this way in the viewer; short ones, and one thread, do not.
TEST(FileScan, BlocksInFlightWithinTheirRoom) {
  // A block's text and its values take up to three times the block.
  const size_t most_room = size_t{32} << 20;
  for (size_t block : {size_t{4} << 10, size_t{128} << 10, size_t{256} << 10, size_t{512} << 10})
    for (unsigned threads : {2u, 3u, 8u, 15u, 32u, 64u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, blocks of " << block);
      const ReadPlan plan{threads, block};
      const size_t slots = file_scan_slots(size_t{3} << 30, plan);
      // Never fewer than a block for each thread and two more, up to 64.
      const size_t floor = std::min<size_t>(threads + 2, 64);
      EXPECT_GE(slots, floor);
      if (slots > floor) {
        EXPECT_LE(slots * 3 * block, most_room);
        EXPECT_GE(slots, std::min<size_t>(threads + 4, 64));
      }
    }
}

TEST(FileScan, ServesLongRegularFilesOnThreads) {
  MemoryFile file(grid(10, 300, kValues));
  TextSource source(file.fd(), TextSource::kDosText);
  read_header(source);
  EXPECT_TRUE(file_scan_serves(source, ReadPlan{4, 1000}));
  EXPECT_FALSE(file_scan_serves(source, ReadPlan{1, 1000}));
  EXPECT_FALSE(file_scan_serves(source, ReadPlan{4, 128 << 10}));
  TextSource plain(file.fd(), TextSource::kPlain);
  EXPECT_FALSE(file_scan_serves(plain, ReadPlan{4, 1000}));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  TextSource piped(ends[0], TextSource::kDosText);
  EXPECT_FALSE(file_scan_serves(piped, ReadPlan{4, 1000}));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace

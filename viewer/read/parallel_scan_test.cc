// The block scan, on one thread and on several, against the reads one by one:
// the same store, report and progress calls for every input, however the
// text falls into blocks.
#include "parallel_scan.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_memory_file.h"

namespace {

struct Outcome {
  std::vector<float> store;
  ValueReport report;
  // For each progress call, how many places were filled by then.
  std::vector<size_t> filled_at_row;
  float next = -7;  // what a read after the values finds, if anything
};

constexpr float kUnset = -12345.0f;

template <typename Read>
Outcome read_with(const std::string& text, size_t rows, size_t columns, Read read) {
  MemoryFile file(text);
  TextSource source(file.fd(), TextSource::kDosText);
  Outcome out;
  out.store.assign(rows * columns, kUnset);
  std::function<void()> on_row = [&] {
    size_t n = 0;
    for (float v : out.store) n += v != kUnset;
    out.filled_at_row.push_back(n);
  };
  out.report = read(source, out.store.data(), on_row);
  read_real(source, &out.next);
  return out;
}

void expect_same(const Outcome& a, const Outcome& b) {
  ASSERT_EQ(a.store.size(), b.store.size());
  EXPECT_EQ(std::memcmp(a.store.data(), b.store.data(), a.store.size() * sizeof(float)), 0);
  EXPECT_EQ(a.report.read, b.report.read);
  EXPECT_EQ(a.report.complete, b.report.complete);
  EXPECT_EQ(a.report.non_finite, b.report.non_finite);
  EXPECT_EQ(a.report.end_index, b.report.end_index);
  EXPECT_EQ(a.report.min, b.report.min);
  EXPECT_EQ(a.report.max, b.report.max);
  EXPECT_EQ(a.filled_at_row, b.filled_at_row);
}

void check_all_ways(const std::string& values, size_t rows, size_t columns, size_t blanks);

// Reads the values after the header both ways, with several thread counts and
// block sizes (the smallest cut the text at nearly every blank), and compares.
// With blanks enough after the header, the values come after the source's
// first block, as raw text with its carriage returns.
void check_all_ways(const std::string& values, size_t rows, size_t columns) {
  const size_t header = std::to_string(columns).size() + std::to_string(rows).size() + 3;
  for (size_t blanks : {size_t{0}, (size_t{64} << 10) - header})
    check_all_ways(std::string(blanks, ' ') + values, rows, columns, blanks);
}

void check_all_ways(const std::string& values, size_t rows, size_t columns, size_t blanks) {
  SCOPED_TRACE("blanks after the header " + std::to_string(blanks));
  std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\r\n";
  text += values;
  auto one_by_one = [&](TextSource& source, float* store, const std::function<void()>& on_row) {
    read_header(source);
    return read_values_one_by_one(source, store, rows, columns, on_row);
  };
  const Outcome expected = read_with(text, rows, columns, one_by_one);
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    for (size_t block : {1u, 2u, 3u, 7u, 64u, 4096u}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", block " + std::to_string(block));
      ReadPlan plan{threads, block};
      Outcome got = read_with(text, rows, columns,
                              [&](TextSource& source, float* store, const std::function<void()>& on_row) {
                                read_header(source);
                                return read_values_in_blocks(source, store, rows, columns, on_row, plan);
                              });
      expect_same(got, expected);
    }
  }
}

struct Case {
  const char* name;
  std::string values;
};

class BlockScanMatches : public testing::TestWithParam<Case> {};

TEST_P(BlockScanMatches, TheReadsOneByOne) {
  const std::string& values = GetParam().values;
  // Fewer places than values, exactly as many, and more.
  for (auto [rows, columns] : {std::pair<size_t, size_t>{2, 3}, {4, 5}, {1, 17}, {13, 1}, {9, 4}})
    check_all_ways(values, rows, columns);
}

std::string riplo_like() {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    char word[32];
    std::snprintf(word, sizeof word, "%15.6E\r\n", std::sin(i * 0.37) * (i % 3 ? 1 : -1));
    text += word;
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    TrickyText, BlockScanMatches,
    testing::Values(
        Case{"riplo", riplo_like()},
        Case{"returns_inside_numbers", "1.\r5 2\r.5 -\r3 4e\r1 \r\r7\r \r8\r\r\n9 1\r0 \r"},
        Case{"glued", "1.5-2.5+3e2-.5 7.8.9 -1e-1-1e+1 4"},
        Case{"ctrl_z_between", "1 2 3\x1a 4 5 6 7 8"},
        Case{"ctrl_z_inside_a_number", "1 2 34\x1a" "56 7"},
        Case{"word", "1 2 3 abc 4 5 6"},
        Case{"word_glued", "1 2 3x 4 5"},
        Case{"e_without_digits", "1 2e 3 4"},
        Case{"e_sign_without_digits", "1 2e+ 3 4"},
        Case{"lone_sign_and_point", "1 2 - 3 . 4"},
        Case{"non_finite", "1 2 3 1e39 5 6"},
        Case{"words_of_infinity", "1 2 -INF 4"},
        Case{"not_a_number", "1 nan 3"},
        Case{"tiny_and_huge", "1e-50 -1e-46 3.4028235e38 3.4028236e38 1.4e-45 7"},
        Case{"long_digits", "1.23456789012345678901234 123456789012345678901 0.000000000000000000001 2"},
        Case{"fast_path_edges", "16777216 16777217 1e10 1e11 1e-10 1e-11 0.0000001 -0 +0 +.5 5. 9999999e3"},
        Case{"ends_without_blank", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22"},
        Case{"one_long_number", "1 " + std::string(300, '7') + " 2 3"},
        Case{"other_blanks", "1\t2\v3\f4\n5 \r\n6\t\t7"},
        Case{"nothing", ""},
        Case{"only_blanks", " \r\n\r\n\t \r"}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Many values of every shape, carriage returns scattered among them, and a
// word at a random place: the kinds of text mixed at random over long blocks.
TEST(BlockScan, MatchesTheReadsOneByOneOnLongRandomText) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text;
    const int count = 6000;
    const int word_at = seed == 3 ? count + 1 : pick(count);
    for (int i = 0; i < count; ++i) {
      if (i == word_at) text += "x ";
      char word[64];
      const int digits = pick(10);
      const double v = (pick(2) ? -1 : 1) * std::ldexp(1.0 + pick(1000) / 7.0, pick(60) - 30);
      if (pick(2))
        std::snprintf(word, sizeof word, "%.*e", digits, v);
      else
        std::snprintf(word, sizeof word, "%.*f", digits, v);
      // Now and then a carriage return inside the number.
      const size_t split = pick(20) == 0 ? static_cast<size_t>(pick(static_cast<int>(std::strlen(word)))) : 0;
      if (split > 0) {
        text.append(word, split);
        text += '\r';
        text.append(word + split);
      } else {
        text += word;
      }
      static const char* const blanks[] = {" ", "\r\n", "\n", "\t", "  ", " \r "};
      text += blanks[pick(6)];
    }
    for (unsigned threads : {1u, 4u}) {
      for (size_t block : {97u, 1000u}) {
        const size_t columns = 7, rows = count / columns + 1;
        const std::string file = "7 " + std::to_string(rows) + "\n" + text;
        auto one = read_with(file, rows, columns, [&](TextSource& s, float* store, const std::function<void()>& on_row) {
          read_header(s);
          return read_values_one_by_one(s, store, rows, columns, on_row);
        });
        auto blocks = read_with(file, rows, columns, [&](TextSource& s, float* store, const std::function<void()>& on_row) {
          read_header(s);
          return read_values_in_blocks(s, store, rows, columns, on_row, ReadPlan{threads, block});
        });
        expect_same(blocks, one);
        if (word_at < count) {
          EXPECT_FALSE(one.report.complete);
        }
      }
    }
  }
}

// The machine's own plan always has a thread, and read_values uses it.
TEST(BlockScan, ReadValuesGivesTheOneByOneResult) {
  EXPECT_GE(plan_for_this_machine().threads, 1u);
  const std::string text = "2 3\r\n1 2\r\n3 4\r\n5\x1a 6\r\n";
  auto one = read_with(text, 3, 2, [](TextSource& s, float* store, const std::function<void()>& on_row) {
    read_header(s);
    return read_values_one_by_one(s, store, 3, 2, on_row);
  });
  auto usual = read_with(text, 3, 2, [](TextSource& s, float* store, const std::function<void()>& on_row) {
    read_header(s);
    return read_values(s, store, 3, 2, on_row);
  });
  expect_same(usual, one);
  EXPECT_EQ(one.store, (std::vector<float>{1, 2, 3, 4, 5, 5}));
  EXPECT_EQ(one.filled_at_row, (std::vector<size_t>{0, 2, 4}));
}

// A long regular file goes over in fewer, bigger blocks where there are
// threads to hand them to; a short one, or a source of unknown length, in
// the usual ones.
TEST(BlockScan, LongFilesGoOverInBiggerBlocks) {
  const ReadPlan usual = plan_for_this_machine();
  EXPECT_EQ(usual.block, ReadPlan{}.block);
  EXPECT_EQ(plan_for_this_machine(size_t{1} << 20).block, usual.block);
  const ReadPlan longer = plan_for_this_machine(size_t{1} << 30);
  EXPECT_EQ(longer.threads, usual.threads);
  if (usual.threads > 1) {
    EXPECT_GT(longer.block, usual.block);
  } else {
    EXPECT_EQ(longer.block, usual.block);
  }
}

// A grid typed row by row into a pipe: the writer sends each row only once
// the reader has begun it, so a reader that waits for more text than the
// next value needs never begins the next row. The writer's wait is bounded,
// as a guard against the hang: on giving up it sends the rest and the test
// fails.
TEST(SlowPipe, EachRowBeginsAsItsRowIsDue) {
  using Reader = std::function<ValueReport(TextSource&, float*, size_t, size_t,
                                           const std::function<void()>&)>;
  const std::pair<const char*, Reader> readers[] = {
      {"one by one", read_values_one_by_one},
      {"the usual way", read_values},
      {"in blocks on threads",
       [](TextSource& s, float* store, size_t rows, size_t columns,
          const std::function<void()>& on_row) {
         return read_values_in_blocks(s, store, rows, columns, on_row, ReadPlan{4, 8});
       }},
  };
  const size_t rows = 5, columns = 3;
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::mutex mutex;
    std::condition_variable begun_more;
    size_t begun = 0;
    bool gave_up = false;
    std::thread writer([&] {
      auto send = [&](const std::string& text) {
        EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
      };
      send("3 5\r\n");
      for (size_t row = 0; row < rows; ++row) {
        {
          std::unique_lock lock(mutex);
          if (!gave_up &&
              !begun_more.wait_for(lock, std::chrono::seconds(30), [&] { return begun > row; }))
            gave_up = true;
        }
        send(std::to_string(row) + ".5 1" + std::to_string(row) + " -" + std::to_string(row) +
             "e1\r\n");
      }
      close(ends[1]);
    });
    TextSource source(ends[0], TextSource::kDosText);
    GridHeader header = read_header(source);
    std::vector<float> store(rows * columns, kUnset);
    std::vector<size_t> filled_at_row;
    ValueReport report = read(source, store.data(), rows, columns, [&] {
      size_t n = 0;
      for (float v : store) n += v != kUnset;
      filled_at_row.push_back(n);
      std::lock_guard lock(mutex);
      ++begun;
      begun_more.notify_all();
    });
    writer.join();
    close(ends[0]);
    EXPECT_FALSE(gave_up) << "a row did not begin until the text after it came";
    EXPECT_EQ(header.rows, 5);
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(filled_at_row, (std::vector<size_t>{0, 3, 6, 9, 12}));
    EXPECT_EQ(store, (std::vector<float>{0.5f, 10, 0, 1.5f, 11, -10, 2.5f, 12, -20, 3.5f, 13, -30,
                                         4.5f, 14, -40}));
  }
}

}  // namespace

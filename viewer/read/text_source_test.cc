#include "text_source.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<float> read_all(TextSource& source) {
  std::vector<float> values;
  float value = 0;
  while (read_real(source, &value))
    values.push_back(value);
  return values;
}

TEST(TextSource, DosTextDropsCarriageReturnsAndEndsAtCtrlZ) {
  TextSource source("1\r\n2\r\r\n3\r4\x1a 5 6", TextSource::kDosText);
  // A carriage return is dropped even inside a number: "3\r4" is 34.
  EXPECT_EQ(read_all(source), (std::vector<float>{1, 2, 34}));
}

TEST(TextSource, PlainTextKeepsCarriageReturnsAsBlanks) {
  TextSource source("1\r2\x1a", TextSource::kPlain);
  float value = 0;
  ASSERT_TRUE(read_real(source, &value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(read_real(source, &value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(read_real(source, &value));  // Ctrl-Z is no number
}

TEST(TextSource, AFailedReadConsumesNothing) {
  TextSource source("  abc 5", TextSource::kDosText);
  float value = 7;
  EXPECT_FALSE(read_real(source, &value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(source.window(), "abc 5");
  EXPECT_FALSE(read_real(source, &value));  // and every later read stops there too
}

TEST(TextSource, SkipLineDropsTheRestOfTheLine) {
  TextSource source("0 junk\n2.5\n", TextSource::kPlain);
  float value = 0;
  ASSERT_TRUE(read_real(source, &value));
  skip_line(source);
  ASSERT_TRUE(read_real(source, &value));
  EXPECT_EQ(value, 2.5f);
}

// Numbers split across the blocks of a pipe are read whole.
TEST(TextSource, KnowsTheSizeOfARegularFileAlone) {
  char name[] = "/tmp/zelto-text-source-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  EXPECT_EQ(TextSource(fd, TextSource::kDosText).file_size(), 0u) << "an empty file";
  const std::string text = "3 2\r\n1 2 3\r\n4 5 6\r\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(TextSource(fd, TextSource::kDosText).file_size(), text.size());
  close(fd);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(TextSource(fds[0], TextSource::kDosText).file_size(), 0u) << "a pipe";
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(TextSource(text, TextSource::kDosText).file_size(), 0u) << "text in memory";
}

TEST(TextSource, NumbersSpanningBlocks) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string text;
  for (int i = 0; i < 30000; ++i)
    text += "-1.25e-1\r\n" + std::to_string(i) + ".5 ";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Small odd-sized writes put the block ends inside numbers.
    for (size_t at = 0; at < text.size(); at += 7)
      if (write(fds[1], text.data() + at, std::min<size_t>(7, text.size() - at)) < 0)
        _exit(1);
    _exit(0);
  }
  close(fds[1]);
  TextSource source(fds[0], TextSource::kDosText);
  std::vector<float> values = read_all(source);
  close(fds[0]);
  ASSERT_EQ(values.size(), 60000u);
  for (int i = 0; i < 30000; ++i) {
    ASSERT_EQ(values[2 * i], -0.125f);
    ASSERT_EQ(values[2 * i + 1], static_cast<float>(i) + 0.5f);
  }
  EXPECT_EQ(source.error(), 0);
}

// A file of the given parts, the middle one repeated `times` times.
int file_of(const std::string& head, const std::string& middle, size_t times,
            const std::string& tail) {
  int fd = memfd_create("text", 0);
  auto put = [fd](const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  bool written = fd >= 0 && put(head);
  for (size_t i = 0; written && i < times; ++i)
    written = put(middle);
  written = written && put(tail);
  if (!written || lseek(fd, 0, SEEK_SET) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// A number of many MiB is read whole, to the right value and up to the byte
// that ends it, while the buffer stays at about a block.
TEST(TextSource, AHugeNumberIsReadInBoundedMemory) {
  const std::string zeros(1 << 16, '0');
  const size_t kTimes = 96;  // 6 MiB
  const size_t kBound = 1 << 20;
  {
    // 1 + 2^-24, halfway between two floats, and a 1 six MiB behind it that
    // puts the value above the halfway point.
    int fd = file_of("1.000000059604644775390625", zeros, kTimes, "1 2.5");
    ASSERT_GE(fd, 0);
    TextSource source(fd, TextSource::kDosText);
    float value = 0;
    ASSERT_TRUE(read_real(source, &value));
    EXPECT_EQ(value, std::nextafter(1.0f, 2.0f));
    EXPECT_LT(source.held(), kBound);
    ASSERT_TRUE(read_real(source, &value));
    EXPECT_EQ(value, 2.5f);
    close(fd);
  }
  {
    int fd = file_of("-", std::string(1 << 16, '9'), kTimes, "e5 7");
    ASSERT_GE(fd, 0);
    TextSource source(fd, TextSource::kDosText);
    int64_t value = 0;
    ASSERT_TRUE(read_integer(source, &value));
    EXPECT_EQ(value, -INT64_MAX);
    EXPECT_LT(source.held(), kBound);
    EXPECT_EQ(source.window().substr(0, 4), "e5 7");
    close(fd);
  }
}

TEST(TextSource, ReadErrorIsKept) {
  TextSource source(-1, TextSource::kDosText);
  float value = 0;
  EXPECT_FALSE(read_real(source, &value));
  EXPECT_NE(source.error(), 0);
}

}  // namespace

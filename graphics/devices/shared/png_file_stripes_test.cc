#include "png_file_stripes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Line y's bytes: runs of a few lengths, as a picture's rows have, and some
// bytes that differ from line to line.
uint8_t line_byte(size_t y, size_t i) {
  return static_cast<uint8_t>(i % 97 < 60 ? (y / 3) & 1 : (i * 31 + y * 7) >> 2);
}

std::vector<uint8_t> all_lines(size_t height, size_t line_bytes) {
  std::vector<uint8_t> lines(height * line_bytes);
  for (size_t y = 0; y < height; ++y)
    for (size_t i = 0; i < line_bytes; ++i) lines[y * line_bytes + i] = line_byte(y, i);
  return lines;
}

// The stripes put together, deflated on `threads`; with `late`, the first
// stripe's lines come after the others', so that the stripes are deflated
// out of order.
std::vector<uint8_t> stripes_of(size_t height, size_t line_bytes, unsigned threads,
                                bool late = false) {
  const FillLines fill = [line_bytes, late](size_t first, size_t count, uint8_t* out) {
    if (late && first == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (size_t y = 0; y < count; ++y)
      for (size_t i = 0; i < line_bytes; ++i) out[y * line_bytes + i] = line_byte(first + y, i);
  };
  Deflated deflated;
  std::string reason;
  EXPECT_TRUE(deflate_in_stripes(height, line_bytes, threads, fill, deflated, &reason)) << reason;
  EXPECT_EQ(deflated.pieces.size(), (height + stripe_rows(line_bytes) - 1) / stripe_rows(line_bytes));
  std::vector<uint8_t> stream;
  for (const auto& [at, size] : deflated.pieces)
    stream.insert(stream.end(), deflated.bytes.begin() + at, deflated.bytes.begin() + at + size);
  return stream;
}

TEST(PngFileStripes, StripesRowsAreFixedByTheLineAlone) {
  EXPECT_EQ(stripe_rows(1025), kStripeBytes / 1025);
  EXPECT_EQ(stripe_rows(kStripeBytes), 1u);
  EXPECT_EQ(stripe_rows(kStripeBytes + 1), 1u);  // a line longer than a stripe is one
  EXPECT_EQ(stripe_rows(1), kStripeBytes);
}

// The stripes put together are one zlib stream, its header and check
// those of the whole, that zlib itself inflates to the lines; the same
// bytes on one thread as on many.
TEST(PngFileStripes, InflateToTheLinesWhateverTheThreads) {
  const struct {
    size_t height, line_bytes;
  } cases[] = {
      {1, 1},                          // one line of one byte
      {1, 513},                        // one line, one stripe
      {255, 513},                      // exactly one stripe
      {256, 513},                      // one line over
      {2048, 513},                     // stripes not a multiple of the lines
      {2 * 255, 513},                  // exactly two stripes
      {7, kStripeBytes + 3},           // a stripe each line
      {900, 4097},                     // many stripes of 4-bit rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " lines of " << c.line_bytes);
    const std::vector<uint8_t> one = stripes_of(c.height, c.line_bytes, 1);
    EXPECT_EQ(stripes_of(c.height, c.line_bytes, 15), one);
    EXPECT_EQ(stripes_of(c.height, c.line_bytes, 2), one);
    EXPECT_EQ(stripes_of(c.height, c.line_bytes, 15, true), one);
    const std::vector<uint8_t> lines = all_lines(c.height, c.line_bytes);
    std::vector<uint8_t> back(lines.size() + 1);
    uLongf size = static_cast<uLongf>(back.size());
    ASSERT_GE(one.size(), 6u);
    EXPECT_EQ(one[0], 0x78);
    EXPECT_EQ(uncompress(back.data(), &size, one.data(), static_cast<uLong>(one.size())), Z_OK);
    back.resize(size);
    EXPECT_TRUE(back == lines);
  }
}

// The stripes deflated are kept as long as they are, not with the room each
// might have needed: a picture of one colour keeps a few bytes a stripe,
// beside the room taken at first.
TEST(PngFileStripes, KeepWhatTheStripesDeflateTo) {
  constexpr size_t kHeight = 6144, kLine = 1025;  // 8192 x 6144 at one bit a pixel
  const FillLines fill = [](size_t, size_t count, uint8_t* out) {
    std::fill(out, out + count * kLine, uint8_t{0});
  };
  for (unsigned threads : {1u, 15u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Deflated deflated;
    std::string reason;
    ASSERT_TRUE(deflate_in_stripes(kHeight, kLine, threads, fill, deflated, &reason)) << reason;
    // The pieces one after the other, in whatever order, and nothing else.
    std::vector<std::pair<size_t, size_t>> pieces = deflated.pieces;
    std::sort(pieces.begin(), pieces.end());
    size_t end = 0;
    for (const auto& [at, size] : pieces) {
      EXPECT_EQ(at, end);
      end = at + size;
    }
    EXPECT_EQ(deflated.bytes.size(), end);
    EXPECT_LE(deflated.bytes.capacity(), kStripeBytes);
  }
}

}  // namespace

// A big picture's image data deflated in stripes of whole rows, each on a
// thread of its own, and put together as the one zlib stream of a PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Pictures of this many pixels and more, 2048 x 2048 and up, are deflated in
// stripes: every smaller picture keeps the bytes that one deflate of the
// whole gives, the old PC's screens of a few hundred thousand pixels and
// today's of up to 2560 x 1440 among them. tools/compare-output reads the
// number from here, to compare the pictures so deflated by their pixels.
constexpr size_t kStripedPixels = size_t{4} << 20;
static_assert(kStripedPixels > size_t{2560} * 1440, "a desktop's screen keeps its bytes");

// The rows of one stripe, for rows of `line_bytes` each (the filter byte
// with the packed row): about kStripeBytes of image data, at least one row.
// Fixed by the row alone, so that where the stripes end, and so the file,
// is the same whatever the threads. Small enough that the 1000 x 1000
// grid's 2668 x 2001 picture, 670 KB of lines, makes a stripe or two for
// each of 15 threads rather than six stripes in all (with run-length
// deflate a stripe loses nothing to the history it starts without: its
// file is 1.5 % smaller, the 3000 x 3000 grid's 0.6 % bigger).
constexpr size_t kStripeBytes = size_t{32} << 10;
size_t stripe_rows(size_t line_bytes);

// Writes `count` lines from line `first` on, `line_bytes` each, at `out`.
using FillLines = std::function<void(size_t first, size_t count, uint8_t* out)>;

// The image data: `height` lines as `fill` writes them, deflated at level 1
// by run length in stripes of stripe_rows lines, on up to `threads` threads.
struct Deflated {
  // The pieces of the zlib stream, in order, as where each begins in
  // `bytes` and how long it is: the first begins with its header, the last
  // ends with the Adler-32 of all the lines. In `bytes` they lie one after
  // the other in the order they were deflated, which varies; the stream,
  // their order here, does not.
  std::vector<uint8_t> bytes;
  std::vector<std::pair<size_t, size_t>> pieces;
};

// Each stripe but the last ends on a byte with a sync flush and the next
// starts with no history, so the stripes are independent and their
// concatenation one deflate stream. All the memory is taken on the calling
// thread, so that the threads hold none of their own once they are done:
// the deflaters, their lines and the room for two stripes deflated each,
// and `bytes`, which grows with what the stripes deflate to rather than
// with the room each might have needed, so that beside a big screen the
// stripes take little more memory than the file they make. On failure (no
// memory) returns false with the reason in *err.
bool deflate_in_stripes(size_t height, size_t line_bytes, unsigned threads, const FillLines& fill,
                        Deflated& out, std::string* err);

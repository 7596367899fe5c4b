// The reads that fill rows of a band kept in the file as plain strips:
// uncompressed values, each strip a run of whole rows
// at an offset of its own. Kept apart from GDAL, which tells the offsets,
// so that the arithmetic is plain to test.
#pragma once

#include <cstdint>
#include <vector>

struct StripLayout {
  int rows = 0;            // of the band
  int columns = 0;
  int strip_rows = 0;      // rows in each strip; the last may hold fewer
  int value_bytes = 0;     // of each value
  uint64_t file_bytes = 0;  // the file's size, which every strip lies within
  int first_strip = 0;     // the strip, from 0, whose offset comes first
  std::vector<uint64_t> offsets;  // in the file, of that strip and those after it
  bool swapped = false;    // each value's bytes in the other order than the host's
};

// One read: `bytes` bytes from `offset` in the file, to `into` bytes past
// the start of the rows asked for.
struct ByteRun {
  uint64_t offset;
  uint64_t into;
  uint64_t bytes;
  bool operator==(const ByteRun&) const = default;
};

// Whether strip `strip` of the layout, `size` bytes at `offset` of the
// file, holds its rows and is where a read can find them: written (a
// strip never written has offset or size 0), of the size that the rows of
// this band alone take, the last strip's rows at least, and within the
// file.
bool strip_holds_rows(const StripLayout& layout, int strip, uint64_t offset, uint64_t size);

// The reads for rows [first, first + count), which must be within the
// band and within the strips whose offsets the layout holds: a strip's part for each strip they cross, merged with the next
// where that one follows it in the file.
std::vector<ByteRun> strip_runs(const StripLayout& layout, int first, int count);

/*
 * Holds the arithmetic of strips: one function judges a strip's offset and size against the
 * layout, the other turns a range of rows into file reads. strip_runs takes the offsets as given
 * and checks none of them.
 */
#include "strip_runs.h"

#include <algorithm>

bool strip_holds_rows(const StripLayout& layout, int strip, uint64_t offset, uint64_t size) {
  const uint64_t row_bytes = static_cast<uint64_t>(layout.columns) * layout.value_bytes;
  const uint64_t strip_bytes = row_bytes * static_cast<uint64_t>(layout.strip_rows);
  const int strips = (layout.rows + layout.strip_rows - 1) / layout.strip_rows;
  // The last strip's rows alone are read, though it may be kept whole.
  const int held = std::min(layout.strip_rows, layout.rows - strip * layout.strip_rows);
  const uint64_t needed = row_bytes * static_cast<uint64_t>(held);
  // The subtraction comes after offset <= file_bytes, so it can not wrap below zero, as offset +
  // needed could wrap above.
  return offset != 0 && size <= strip_bytes && size >= needed &&
         (strip + 1 == strips || size == strip_bytes) && offset <= layout.file_bytes &&
         needed <= layout.file_bytes - offset;
}

std::vector<ByteRun> strip_runs(const StripLayout& layout, int first, int count) {
  std::vector<ByteRun> runs;
  const uint64_t row_bytes = static_cast<uint64_t>(layout.columns) * layout.value_bytes;
  uint64_t into = 0;
  for (int row = first; row < first + count;) {
    const int strip = row / layout.strip_rows;
    const int strip_end = std::min(layout.rows, (strip + 1) * layout.strip_rows);
    const int end = std::min(first + count, strip_end);
    const uint64_t offset =
        layout.offsets[static_cast<size_t>(strip - layout.first_strip)] + (row - strip * layout.strip_rows) * row_bytes;
    const uint64_t bytes = (end - row) * row_bytes;
    // Strips of 48 bytes at 100 and 148 meet, as 100 + 48 == 148, so one read of 96 bytes serves
    // both.
    if (!runs.empty() && runs.back().offset + runs.back().bytes == offset)
      runs.back().bytes += bytes;
    else
      runs.push_back({offset, into, bytes});
    into += bytes;
    row = end;
  }
  return runs;
}

#include "strip_runs.h"

#include <algorithm>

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
    if (!runs.empty() && runs.back().offset + runs.back().bytes == offset)
      runs.back().bytes += bytes;
    else
      runs.push_back({offset, into, bytes});
    into += bytes;
    row = end;
  }
  return runs;
}

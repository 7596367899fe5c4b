/*
 * Fills rows of floats from a file in passes over one buffer: the strips' bytes are read to their
 * places, turned to the host's order if need be, then converted in place row by row.
 * read_strip_floats drives the passes and stops at the first that fails, so the buffer may then be
 * partly filled. read_bytes only returns false; its caller words the refusal.
 */
#include "strip_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "band_values.h"

bool read_bytes(int fd, uint64_t offset, uint64_t bytes, char* out) {
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, out, bytes, static_cast<off_t>(offset));
    // A signal can interrupt pread before a byte arrives; nothing has advanced then, so the same
    // read is made again.
    if (got < 0 && errno == EINTR)
      continue;
    // A result of 0 is the end of the file with bytes still wanted, so it fails as an error does.
    if (got <= 0)
      return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    bytes -= static_cast<uint64_t>(got);
  }
  return true;
}

bool rows_within(const std::string& format, int rows, int first, int count, std::string* err) {
  if (first >= 0 && count >= 0 && count <= rows - first)
    return true;
  *err = format + ": rows " + std::to_string(first + 1) + " to " + std::to_string(first + count) +
         " are not within the grid's " + std::to_string(rows);
  return false;
}

std::string beyond_the_floats(const std::string& format, int first, int columns, size_t index,
                              double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", value);
  const size_t width = static_cast<size_t>(columns);
  // With first 4 and 3 columns, index 7 is row 4 + 1 + 7 / 3 = 7 and column 1 + 7 % 3 = 2.
  return format + ": the value at row " + std::to_string(first + 1 + index / width) + ", column " +
         std::to_string(1 + index % width) + ", " + text + ", is beyond the floats";
}

bool floats_in_place(const std::string& format, int first, int count, int columns,
                     std::optional<float> nodata, float* out, std::string* err) {
  for (int row = 0; row < count; ++row) {
    float* values = out + static_cast<size_t>(row) * columns;
    const int bad = band_values_to_floats(values, columns, nodata, values);
    // The index counts within this row alone, so the refusal adds the row to `first`; a negative
    // result lets the loop go on.
    if (bad >= 0) {
      *err = beyond_the_floats(format, first + row, columns, static_cast<size_t>(bad), values[bad]);
      return false;
    }
  }
  return true;
}

void swap_bytes(float* values, size_t count) {
  static_assert(sizeof(float) == sizeof(uint32_t));
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, values + i, sizeof bits);
    bits = __builtin_bswap32(bits);
    std::memcpy(values + i, &bits, sizeof bits);
  }
}

bool read_strip_floats(int fd, const StripLayout& layout, int first, int count,
                       std::optional<float> nodata, const std::string& format, float* out,
                       std::string* err) {
  for (const ByteRun& run : strip_runs(layout, first, count)) {
    if (!read_bytes(fd, run.offset, run.bytes, reinterpret_cast<char*>(out) + run.into)) {
      *err = format + ": can not read rows " + std::to_string(first + 1) + " to " +
             std::to_string(first + count) + ": the file may be cut short or damaged";
      return false;
    }
  }
  // The swap comes before floats_in_place, which takes the values as host floats.
  if (layout.swapped)
    swap_bytes(out, static_cast<size_t>(count) * layout.columns);
  return floats_in_place(format, first, count, layout.columns, nodata, out, err);
}

// What every reader of another grid format must give however its rows are
// asked for: read in pieces of a few rows (piece k of `step` sizes) and
// on three threads, the same values, bit for bit, as read whole, or the
// same reason where reading whole failed.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "raster_read.h"

inline void check_reads_agree(RasterSource& source, const std::vector<float>& whole, bool ok,
                              const std::string& err, int step) {
  const int rows = source.rows();
  const size_t columns = static_cast<size_t>(source.columns());
  const size_t count = whole.size();
  std::vector<float> pieces(count);
  std::string piece_err;
  bool pieces_ok = true;
  for (int first = 0; first < rows && pieces_ok;) {
    const int n = std::min(rows - first, 1 + first % step);
    pieces_ok = source.read_rows(first, n, pieces.data() + static_cast<size_t>(first) * columns,
                                 &piece_err);
    first += n;
  }
  std::vector<float> threaded(count);
  std::string thread_err;
  const bool threaded_ok = read_whole_raster(source, threaded.data(), 3, &thread_err);
  FUZZ_CHECK(pieces_ok == ok && threaded_ok == ok);
  if (ok) {
    FUZZ_CHECK(std::memcmp(pieces.data(), whole.data(), count * sizeof(float)) == 0);
    FUZZ_CHECK(std::memcmp(threaded.data(), whole.data(), count * sizeof(float)) == 0);
  } else {
    FUZZ_CHECK(piece_err == err && thread_err == err);
  }
}

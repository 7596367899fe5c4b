#include "int_grid.h"

namespace {

// A triangle wave of period 2 * half, from 0 to half.
long wave(long k, long half) {
  const long r = k % (2 * half);
  return r < half ? r : 2 * half - r;
}

}  // namespace

std::string int_grid_header(long columns, long rows) {
  return std::to_string(columns) + " " + std::to_string(rows) + "\r\n";
}

void append_int_grid_row(long columns, long row, std::string& out) {
  for (long j = 0; j < columns; ++j) {
    // Two crossing waves, and a little of a hash so that neighbours differ.
    const long v = (wave(row, 97) * wave(j, 89) / 88 + (row * 31 + j * 17) % 7) % 100;
    if (v >= 10) out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
    out += j + 1 < columns ? ' ' : '\r';
  }
  out += '\n';
}

std::string int_grid_text(long columns, long rows) {
  std::string out = int_grid_header(columns, rows);
  for (long i = 0; i < rows; ++i) append_int_grid_row(columns, i, out);
  return out;
}

// make_int_grid COLUMNS [ROWS]: writes a grid of 1- and 2-digit integers
// (int_grid.h), for timing the viewer on short numbers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "int_grid.h"

namespace {

// Returns 0 for anything unusable: trailing characters as in "12x", an empty string, or a number
// out of range.
long dimension(const char* text) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return (*end == '\0' && n >= 1 && n <= 32767) ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long nx = argc > 1 ? dimension(argv[1]) : 0;
  // A bad second argument gives 0 and the usage message, not a square grid.
  const long ny = argc > 2 ? dimension(argv[2]) : nx;
  if (argc < 2 || argc > 3 || nx == 0 || ny == 0) {
    std::fprintf(stderr, "usage: make_int_grid COLUMNS [ROWS], each from 1 to 32767\n");
    return 2;
  }
  std::string out = int_grid_header(nx, ny);
  for (long i = 0; i < ny; ++i) {
    append_int_grid_row(nx, i, out);
    // Written out past 1 MiB, so the buffer never holds more than that and one row.
    if (out.size() > (1 << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return 1;
  return 0;
}

// make_grid N [M]: writes an N-column, M-row grid (M defaults to N) of
// sin(x*y), with x and y from 0 to 1.75 pi, in riplo's format: the values
// riplo writes for 100 x 100, at any size, for timing the viewer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grid_lines.h"

namespace {

long dimension(const char* text) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return (*end == '\0' && n >= 2 && n <= 32767) ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long nx = argc > 1 ? dimension(argv[1]) : 0;
  const long ny = argc > 2 ? dimension(argv[2]) : nx;
  if (argc < 2 || argc > 3 || nx == 0 || ny == 0) {
    std::fprintf(stderr, "usage: make_grid COLUMNS [ROWS], each from 2 to 32767\n");
    return 2;
  }
  const float step_x = kRippleSpan / static_cast<float>(nx - 1);
  const float step_y = kRippleSpan / static_cast<float>(ny - 1);
  std::string out = header_line(nx, ny);
  float y = 0.0f;
  for (long i = 0; i < ny; ++i) {
    float x = 0.0f;
    for (long j = 0; j < nx; ++j) {
      out += value_line(ripple_value(x, y));
      x += step_x;
    }
    y += step_y;
    if (out.size() > (1 << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  out += kTrailer;
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return 1;
  return 0;
}

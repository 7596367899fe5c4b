// make_int_grid COLUMNS [ROWS]: writes a grid of 1- and 2-digit integers
// (0 to 99, about three bytes a value with its blank), a row to a line, for
// timing the viewer on short numbers. The same sizes give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long dimension(const char* text) {
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  return (*end == '\0' && n >= 1 && n <= 32767) ? n : 0;
}

// A triangle wave of period 2 * half, from 0 to half.
long wave(long k, long half) {
  const long r = k % (2 * half);
  return r < half ? r : 2 * half - r;
}

}  // namespace

int main(int argc, char** argv) {
  const long nx = argc > 1 ? dimension(argv[1]) : 0;
  const long ny = argc > 2 ? dimension(argv[2]) : nx;
  if (argc < 2 || argc > 3 || nx == 0 || ny == 0) {
    std::fprintf(stderr, "usage: make_int_grid COLUMNS [ROWS], each from 1 to 32767\n");
    return 2;
  }
  std::string out = std::to_string(nx) + " " + std::to_string(ny) + "\r\n";
  for (long i = 0; i < ny; ++i) {
    for (long j = 0; j < nx; ++j) {
      // Two crossing waves, and a little of a hash so that neighbours differ.
      const long v = (wave(i, 97) * wave(j, 89) / 88 + (i * 31 + j * 17) % 7) % 100;
      if (v >= 10) out += static_cast<char>('0' + v / 10);
      out += static_cast<char>('0' + v % 10);
      out += j + 1 < nx ? ' ' : '\r';
    }
    out += '\n';
    if (out.size() > (1 << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return 1;
  return 0;
}

// riplo: writes the sample grid of sin(x*y), 100 x 100 values with x and y
// from 0 to about 1.75 pi, on standard output as a grid file for zelto.

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "byte_output.h"
#include "grid_lines.h"

namespace {

// The step between neighbouring columns (and rows): the span over 99 steps.
// The bits of pi, the span and the step, which the digits written rest on.
constexpr float kStep = kRippleSpan / 99.0f;
static_assert(std::bit_cast<std::uint32_t>(3.1415927f) == 0x40490FDB);
static_assert(std::bit_cast<std::uint32_t>(kRippleSpan) == 0x40AFEDE0);
static_assert(std::bit_cast<std::uint32_t>(kStep) == 0x3D6376CA);

int write_failed() {
  std::fprintf(stderr, "riplo: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main() {
  const std::int32_t nx = 100;
  const std::int32_t ny = 100;
  ByteOutput out(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);

  if (!out.put(header_line(nx, ny)))
    return write_failed();

  // x and y run through the same sequence, each step a single-precision sum;
  // multiplying the step by the index instead would change the digits.
  float y = 0.0f;
  for (std::int32_t i = 1; i <= ny; ++i) {
    float x = 0.0f;
    for (std::int32_t j = 1; j <= nx; ++j) {
      if (!out.put(value_line(ripple_value(x, y))))
        return write_failed();
      x += kStep;
    }
    y += kStep;
  }

  if (!out.put(kTrailer) || !out.flush())
    return write_failed();
  if (close(STDOUT_FILENO) != 0)
    return write_failed();
  return 0;
}

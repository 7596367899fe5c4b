// riplo: writes the sample grid of sin(x*y), 100 x 100 values with x and y
// from 0 to about 1.75 pi, on standard output as a grid file for zelto.

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "byte_output.h"
#include "value_format.h"

namespace {

// The span of x and y: 1.75 times pi, both in single precision, and the step
// between neighbouring columns (and rows) over 99 steps.
constexpr float kPi = 3.1415927f;
constexpr float kSpan = 1.75f * kPi;
constexpr float kStep = kSpan / 99.0f;
static_assert(std::bit_cast<std::uint32_t>(kPi) == 0x40490FDB);
static_assert(std::bit_cast<std::uint32_t>(kSpan) == 0x40AFEDE0);
static_assert(std::bit_cast<std::uint32_t>(kStep) == 0x3D6376CA);

constexpr char kLineEnd[] = "\r\n";

std::string right_justified(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

int write_failed() {
  std::fprintf(stderr, "riplo: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main() {
  const std::int32_t nx = 100;
  const std::int32_t ny = 100;
  ByteOutput out(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1);

  const std::string header =
      right_justified(std::to_string(nx), 11) + " " + right_justified(std::to_string(ny), 11);
  if (!out.put(header + kLineEnd))
    return write_failed();

  // x and y run through the same sequence, each step a single-precision sum;
  // multiplying the step by the index instead would change the digits.
  float y = 0.0f;
  for (std::int32_t i = 1; i <= ny; ++i) {
    float x = 0.0f;
    for (std::int32_t j = 1; j <= nx; ++j) {
      // Two floats multiply exactly in double precision; the sine is rounded
      // to single precision once, from a double.
      const double product = static_cast<double>(x) * static_cast<double>(y);
      const float value = static_cast<float>(std::sin(product));
      if (!out.put(right_justified(exponent_form(value), 15) + kLineEnd))
        return write_failed();
      x += kStep;
    }
    y += kStep;
  }

  if (!out.put(std::string("Stop - Program terminated.") + kLineEnd + kLineEnd) || !out.flush())
    return write_failed();
  if (close(STDOUT_FILENO) != 0)
    return write_failed();
  return 0;
}

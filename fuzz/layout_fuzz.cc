// The scale answer and the row layout fed any answer, screen and grid size.
//
// What must hold: an answer is refused exactly when no picture can be drawn
// at it (0, not finite, a reciprocal beyond the floats, or a size with no
// integer value on the largest screen); at an answer taken, every quotient
// that becomes a screen integer is below 2^63 in size, so no conversion is
// without meaning; a conversion that would be is cut to 0, never trapped;
// and a row's layout writes exactly its dim2 + 2 points, as the layout rules
// place them, whatever the values in the row.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "check.h"
#include "viewer/row_layout.h"
#include "viewer/read/scale_answer.h"

namespace {

constexpr long double kTwoTo63 = 9223372036854775808.0L;

// What the conversion must give: the low 16 bits of the value truncated
// toward zero, for a value that has a 64-bit integer.
int16_t expected_trunc(long double v) {
  if (!(std::fabs(v) < kTwoTo63))
    return 0;
  return static_cast<int16_t>(static_cast<int64_t>(v));
}

float any_float(FuzzedDataProvider& in) {
  return std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
}

void check_answer(float answer, int16_t largest) {
  const std::optional<float> scale = scale_for_answer(answer, largest);
  bool drawable = std::isfinite(answer) && answer != 0;
  float reciprocal = 0;
  if (drawable) {
    reciprocal = static_cast<float>(1.0L / answer);
    drawable = std::isfinite(reciprocal) && reciprocal != 0 &&
               std::fabs(largest / (static_cast<long double>(reciprocal) * 2.0f)) < kTwoTo63;
  }
  FUZZ_CHECK(scale.has_value() == drawable);
  if (scale)
    FUZZ_CHECK(std::bit_cast<uint32_t>(*scale) == std::bit_cast<uint32_t>(reciprocal));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const float answer = any_float(in);
  // The largest screen side the answer is checked against, and a screen and
  // a grid within it.
  const int16_t largest = in.ConsumeIntegralInRange<int16_t>(1, INT16_MAX);
  const int16_t maxx = in.ConsumeIntegralInRange<int16_t>(0, largest);
  const int16_t maxy = in.ConsumeIntegralInRange<int16_t>(0, largest);
  const int16_t dim1 = in.ConsumeIntegralInRange<int16_t>(1, INT16_MAX);
  const int16_t dim2 = in.ConsumeIntegralInRange<int16_t>(1, INT16_MAX);
  check_answer(answer, largest);

  // The sizes, at an answer taken or at any scale at all: the quotients in
  // extended precision, the conversions cut where they have no meaning.
  const std::optional<float> taken = scale_for_answer(answer, largest);
  const float scale = taken ? *taken : any_float(in);
  const long double wide = scale;
  const int16_t m = maxx <= maxy ? maxx : maxy;
  const long double quotients[3] = {m / (wide * 3.0f),
                                    static_cast<int16_t>(maxx / dim2) / (wide * 2.0f),
                                    static_cast<int16_t>(maxy / dim1) / (wide * 2.0f)};
  const SurfaceLayout layout = lay_out_surface(maxx, maxy, dim1, dim2, scale);
  if (taken)
    for (long double q : quotients)
      FUZZ_CHECK(std::fabs(q) < kTwoTo63);
  FUZZ_CHECK(layout.shift == expected_trunc(quotients[0]));
  FUZZ_CHECK(layout.stepx == expected_trunc(quotients[1]));
  FUZZ_CHECK(layout.stepy == expected_trunc(quotients[2]));
  FUZZ_CHECK(trunc16(quotients[0]) == expected_trunc(quotients[0]));

  // One row, at this layout or at any sizes at all, of any values: the row's
  // points land between two guards that must stay as they were.
  SurfaceLayout row_layout = layout;
  if (in.ConsumeBool())
    row_layout = {in.ConsumeIntegral<int16_t>(), in.ConsumeIntegral<int16_t>(),
                  in.ConsumeIntegral<int16_t>()};
  const int16_t y1 = in.ConsumeIntegralInRange<int16_t>(0, INT16_MAX);
  std::vector<float> values(static_cast<size_t>(dim2));
  const size_t given = std::min(values.size(), in.remaining_bytes() / 4);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = i < given ? any_float(in) : values[i % std::max<size_t>(given, 1)];
  if (given == 0)
    std::fill(values.begin(), values.end(), 0.05f);

  constexpr size_t kGuard = 64;
  constexpr int16_t kMark = 0x5A5A;
  const size_t points = static_cast<size_t>(dim2) + 2;
  std::vector<int16_t> buffer(kGuard + 2 * points + kGuard, kMark);
  int16_t* row = buffer.data() + kGuard;
  lay_out_row(row_layout, y1, values.data(), dim2, row);
  for (size_t i = 0; i < kGuard; ++i) {
    FUZZ_CHECK(buffer[i] == kMark);
    FUZZ_CHECK(buffer[kGuard + 2 * points + i] == kMark);
  }

  // The points as the layout rules give them, every sum and product wrapped
  // to 16 bits.
  const auto w = [](int64_t v) { return static_cast<int16_t>(v); };
  const int16_t shift = row_layout.shift;
  const int16_t left = w(shift / 2);
  const int16_t y2 = w(int64_t{y1} * row_layout.stepy);
  const int16_t base = w(shift + y2);
  FUZZ_CHECK(row[0] == w(left + y2) && row[1] == base);
  for (int16_t x1 = 0; x1 < dim2; ++x1) {
    const int16_t x2 = w(int64_t{x1} * row_layout.stepx);
    const int16_t tr = expected_trunc(static_cast<long double>(values[static_cast<size_t>(x1)]) * shift);
    const size_t at = 2 * static_cast<size_t>(x1) + 2;
    FUZZ_CHECK(row[at] == w(left + y2 + x2));
    FUZZ_CHECK(row[at + 1] == w(shift + y2 - tr));
  }
  const int16_t last_x2 = w(int64_t{dim2 - 1} * row_layout.stepx);
  FUZZ_CHECK(row[2 * points - 2] == w(left + last_x2 + y2) && row[2 * points - 1] == base);
  return 0;
}

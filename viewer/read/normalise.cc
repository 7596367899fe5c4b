#include "normalise.h"

#include <algorithm>

#include "base/parts.h"

void normalise(float* values, size_t count, long double min, long double max) {
  long double range = max - min;
  if (range == 0) {
    std::fill(values, values + count, 0.05f);
    return;
  }
  // The divisor 20 is a single-precision constant widened exactly.
  long double margin = range / static_cast<long double>(20.0f);
  for (size_t ind = 0; ind < count; ++ind) {
    long double v = values[ind];
    values[ind] = static_cast<float>(((v - min) + margin) / range);
  }
}

namespace {
// Values below which another thread costs more than it saves.
constexpr size_t kValuesPerThread = size_t{1} << 18;
}  // namespace

void normalise_on_threads(float* values, size_t count, long double min, long double max,
                          unsigned threads) {
  const size_t most = std::max<size_t>(count / kValuesPerThread, 1);
  const size_t shares = std::min<size_t>(std::max(threads, 1u), most);
  // Shares of whole cache lines, so that no two threads write to one.
  const size_t share = (count / shares + 15) / 16 * 16;
  // The last part takes what is left, maybe less than a share.
  const auto parts = static_cast<unsigned>(share == 0 ? 1 : std::min(shares, (count + share - 1) / share));
  run_in_parts(parts, [=](unsigned part) {
    const size_t from = part * share;
    normalise(values + from, part + 1 == parts ? count - from : share, min, max);
  });
}

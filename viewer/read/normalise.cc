#include "normalise.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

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
  std::vector<std::thread> helpers;
  size_t from = 0;
  for (size_t k = 1; k < shares && from + share < count; ++k, from += share) {
    try {
      helpers.emplace_back(normalise, values + from, share, min, max);
    } catch (const std::exception&) {
      break;  // this thread does the rest
    }
  }
  normalise(values + from, count - from, min, max);
  for (std::thread& t : helpers)
    t.join();
}

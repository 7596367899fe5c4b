/*
 * Shifts and scales the values in place so that min lands on 0.05 and max on 1.05; a flat grid is
 * filled with 0.05, since its range cannot divide.
 */
#include "normalise.h"

#include <algorithm>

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

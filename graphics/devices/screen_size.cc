#include "screen_size.h"

#include <algorithm>

#include "graphics/graph_codes.h"

namespace {

constexpr int kLeastUnit = 160;  // 640 x 480
constexpr int kMostUnit = kLargestScreenSide / 4;  // 8192 x 6144

// The least k with (parts * k - 1) div count >= 2, that is parts * k >= 2 *
// count + 1.
long least_unit(int parts, long count) { return (2 * count + 1 + parts - 1) / parts; }

}  // namespace

ScreenSize screen_size_for(GridShape grid) {
  if (grid.columns <= 0 || grid.rows <= 0)
    return {4 * kLeastUnit, 3 * kLeastUnit};
  long k = std::max({static_cast<long>(kLeastUnit), least_unit(4, grid.columns),
                     least_unit(3, grid.rows)});
  k = std::min(k, static_cast<long>(kMostUnit));
  return {static_cast<int>(4 * k), static_cast<int>(3 * k)};
}

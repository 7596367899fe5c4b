// Polylines in screen pixels, many in one pair of arrays: what the vector
// files stroke. A pixel's centre is at the integer point, as on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Polylines {
  std::vector<float> xy;       // every polyline's points, (x, y) pairs, one after another
  std::vector<uint32_t> ends;  // where each polyline's points end, counted in points
  size_t size() const { return ends.size(); }
  size_t begin_of(size_t line) const { return line == 0 ? 0 : ends[line - 1]; }
  size_t points() const { return xy.size() / 2; }
};

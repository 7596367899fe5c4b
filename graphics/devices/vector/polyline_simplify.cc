#include "polyline_simplify.h"

#include <algorithm>
#include <utility>

namespace {

// The squared distance from p to the segment a b; exactly 0 for a point on
// it (the products of the floats' differences are exact in double).
double squared_distance(const float* p, const float* a, const float* b) {
  const double ax = a[0], ay = a[1];
  const double dx = b[0] - ax, dy = b[1] - ay;
  const double px = p[0] - ax, py = p[1] - ay;
  const double length = dx * dx + dy * dy;
  const double along = px * dx + py * dy;
  if (length == 0)
    return px * px + py * py;
  if (px * dy == py * dx && along >= 0 && along <= length)
    return 0;
  double t = along / length;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey;
}

}  // namespace

Polylines simplified(const Polylines& lines, double tolerance) {
  const double limit = tolerance * tolerance;
  Polylines out;
  out.xy.reserve(lines.xy.size());
  out.ends.reserve(lines.size());
  std::vector<bool> keep;
  std::vector<std::pair<size_t, size_t>> spans;  // (first, last) still to look at
  for (size_t line = 0; line < lines.size(); ++line) {
    const size_t from = lines.begin_of(line), n = lines.ends[line] - from;
    const float* const p = lines.xy.data() + 2 * from;
    keep.assign(n, false);
    keep[0] = keep[n - 1] = true;
    if (n > 2) spans.emplace_back(0, n - 1);
    while (!spans.empty()) {
      const auto [a, b] = spans.back();
      spans.pop_back();
      double worst = -1;
      size_t at = a;
      for (size_t i = a + 1; i < b; ++i) {
        const double d = squared_distance(p + 2 * i, p + 2 * a, p + 2 * b);
        if (d > worst) {
          worst = d;
          at = i;
        }
      }
      if (worst > limit) {
        keep[at] = true;
        if (at - a > 1) spans.emplace_back(a, at);
        if (b - at > 1) spans.emplace_back(at, b);
      }
    }
    for (size_t i = 0; i < n; ++i)
      if (keep[i]) out.xy.insert(out.xy.end(), {p[2 * i], p[2 * i + 1]});
    out.ends.push_back(static_cast<uint32_t>(out.points()));
  }
  return out;
}

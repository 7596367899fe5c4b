#include "polyline_simplify.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/cores.h"
#include "base/parts.h"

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

namespace {

// Polylines first to end - 1 of `lines`, simplified, into out.
void simplify_range(const Polylines& lines, size_t first_line, size_t end_line, double tolerance,
                    Polylines& out) {
  const double limit = tolerance * tolerance;
  std::vector<bool> keep;
  std::vector<std::pair<size_t, size_t>> spans;  // (first, last) still to look at
  for (size_t line = first_line; line < end_line; ++line) {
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
}

// Points a part takes on, at the least, before it is worth a thread.
constexpr size_t kPointsAPart = 1 << 16;

}  // namespace

// Each polyline is simplified alone, so runs of them are shared out among
// threads and put together in order: the same result however many.
Polylines simplified(const Polylines& lines, double tolerance) {
  const size_t parts = std::min<size_t>(usable_cores(), std::max<size_t>(1, lines.points() / kPointsAPart));
  std::vector<Polylines> out(parts);
  std::vector<char> short_of_memory(parts, 0);  // one byte a part, written by its thread alone
  run_in_parts(static_cast<unsigned>(parts), [&](unsigned part) {
    try {
      simplify_range(lines, lines.size() * part / parts, lines.size() * (part + 1) / parts,
                     tolerance, out[part]);
    } catch (const std::bad_alloc&) {
      short_of_memory[part] = 1;
    }
  });
  if (std::find(short_of_memory.begin(), short_of_memory.end(), 1) != short_of_memory.end())
    throw std::bad_alloc();
  Polylines all = std::move(out[0]);
  for (size_t part = 1; part < parts; ++part) {
    const uint32_t base = static_cast<uint32_t>(all.points());
    all.xy.insert(all.xy.end(), out[part].xy.begin(), out[part].xy.end());
    for (uint32_t end : out[part].ends) all.ends.push_back(base + end);
  }
  return all;
}

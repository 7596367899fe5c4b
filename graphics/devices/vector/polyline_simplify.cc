#include "polyline_simplify.h"

#include <algorithm>
#include <atomic>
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
// Pieces each thread's share is cut into: a polyline's cost is not its
// points alone (a long smooth one is split far deeper than a jagged one),
// so the threads take pieces as they come free rather than a share each.
constexpr size_t kPiecesAThread = 8;

// The polyline each of `pieces` pieces of `lines` begins at, and the end:
// runs of whole polylines of about the same number of points.
std::vector<size_t> piece_starts(const Polylines& lines, size_t pieces) {
  std::vector<size_t> starts(pieces + 1, lines.size());
  starts[0] = 0;
  for (size_t piece = 1; piece < pieces; ++piece) {
    const size_t points = lines.points() * piece / pieces;
    // The first polyline that ends beyond the piece's first point.
    starts[piece] = static_cast<size_t>(
        std::upper_bound(lines.ends.begin(), lines.ends.end(), points) - lines.ends.begin());
    starts[piece] = std::clamp(starts[piece], starts[piece - 1], lines.size());
  }
  return starts;
}

}  // namespace

// Each polyline is simplified alone, so runs of them are shared out among
// threads and put together in order: the same result however many.
Polylines simplified(const Polylines& lines, double tolerance) {
  const size_t threads =
      std::min<size_t>(usable_cores(), std::max<size_t>(1, lines.points() / kPointsAPart));
  const size_t pieces = threads == 1 ? 1 : threads * kPiecesAThread;
  const std::vector<size_t> starts = piece_starts(lines, pieces);
  std::vector<Polylines> out(pieces);
  std::atomic<size_t> next{0};
  std::atomic<bool> short_of_memory{false};
  run_in_parts(static_cast<unsigned>(threads), [&](unsigned) {
    for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      try {
        simplify_range(lines, starts[piece], starts[piece + 1], tolerance, out[piece]);
      } catch (const std::bad_alloc&) {
        short_of_memory.store(true, std::memory_order_relaxed);
      }
    }
  });
  if (short_of_memory.load())
    throw std::bad_alloc();
  if (pieces == 1)
    return std::move(out[0]);
  // Put together in order, each piece copied by a thread of its own into
  // its place.
  std::vector<size_t> point_at(pieces + 1, 0), line_at(pieces + 1, 0);
  for (size_t piece = 0; piece < pieces; ++piece) {
    point_at[piece + 1] = point_at[piece] + out[piece].points();
    line_at[piece + 1] = line_at[piece] + out[piece].size();
  }
  Polylines all;
  all.xy.resize(2 * point_at[pieces]);
  all.ends.resize(line_at[pieces]);
  next.store(0);
  run_in_parts(static_cast<unsigned>(threads), [&](unsigned) {
    for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      const Polylines& part = out[piece];
      std::copy(part.xy.begin(), part.xy.end(), all.xy.begin() + static_cast<ptrdiff_t>(2 * point_at[piece]));
      const uint32_t base = static_cast<uint32_t>(point_at[piece]);
      std::transform(part.ends.begin(), part.ends.end(),
                     all.ends.begin() + static_cast<ptrdiff_t>(line_at[piece]),
                     [base](uint32_t end) { return base + end; });
    }
  });
  return all;
}

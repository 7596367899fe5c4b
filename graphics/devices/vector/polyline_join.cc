#include "polyline_join.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// The ends of every polyline, sorted by the pixel cell they lie in, row by
// row: end 2 i is polyline i's first point, 2 i + 1 its last.
class Ends {
 public:
  explicit Ends(const Polylines& lines) : lines_(lines) {
    std::vector<Cell> cells;
    cells.reserve(2 * lines.size());
    for (uint32_t line = 0; line < lines.size(); ++line) {
      if (lines.ends[line] == lines.begin_of(line)) continue;
      for (uint32_t end : {2 * line, 2 * line + 1}) {
        const float* p = point(end);
        cells.push_back({cell_y(p[1]), cell_x(p[0]), end});
      }
    }
    if (cells.empty()) return;
    // Row by row, counted out, each row's ends in the order they came,
    // which is their order; then each row along x.
    const auto [low, high] = std::minmax_element(
        cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.y < b.y; });
    first_y_ = low->y;
    rows_.assign(static_cast<size_t>(high->y - first_y_) + 2, 0);
    for (const Cell& c : cells) ++rows_[static_cast<size_t>(c.y - first_y_) + 1];
    for (size_t r = 1; r < rows_.size(); ++r) rows_[r] += rows_[r - 1];
    cells_.resize(cells.size());
    std::vector<size_t> placed(rows_.begin(), rows_.end() - 1);
    for (const Cell& c : cells) cells_[placed[static_cast<size_t>(c.y - first_y_)]++] = c;
    for (size_t r = 0; r + 1 < rows_.size(); ++r)
      std::sort(cells_.begin() + static_cast<ptrdiff_t>(rows_[r]),
                cells_.begin() + static_cast<ptrdiff_t>(rows_[r + 1]),
                [](const Cell& a, const Cell& b) { return std::tie(a.x, a.end) < std::tie(b.x, b.end); });
  }

  const float* point(uint32_t end) const {
    const size_t line = end / 2;
    const size_t at = end % 2 == 0 ? lines_.begin_of(line) : lines_.ends[line] - 1;
    return lines_.xy.data() + 2 * at;
  }

  // The end nearest to p within reach, of a polyline not taken; -1 if none.
  template <typename Taken>
  int64_t nearest(const float* p, float reach, Taken taken) const {
    int64_t best = -1;
    float best_distance = 0;
    if (reach < 0 || cells_.empty()) return best;
    const int64_t x0 = cell_x(p[0] - reach), x1 = cell_x(p[0] + reach);
    const int64_t y0 = std::max(cell_y(p[1] - reach), first_y_);
    const int64_t y1 = std::min(cell_y(p[1] + reach), first_y_ + static_cast<int64_t>(rows_.size()) - 2);
    for (int64_t y = y0; y <= y1; ++y) {
      const auto row_begin = cells_.begin() + rows_[static_cast<size_t>(y - first_y_)];
      const auto row_end = cells_.begin() + rows_[static_cast<size_t>(y - first_y_) + 1];
      auto it = std::lower_bound(row_begin, row_end, x0,
                                 [](const Cell& c, int64_t x) { return c.x < x; });
      for (; it != row_end && it->x <= x1; ++it) {
        if (taken(it->end / 2)) continue;
        const float* q = point(it->end);
        const float d = std::max(std::abs(q[0] - p[0]), std::abs(q[1] - p[1]));
        if (d > reach) continue;
        if (best < 0 || d < best_distance || (d == best_distance && it->end < best)) {
          best = it->end;
          best_distance = d;
        }
      }
    }
    return best;
  }

 private:
  struct Cell {
    int64_t y, x;
    uint32_t end;
  };
  static int64_t cell_x(float x) { return static_cast<int64_t>(std::floor(x)); }
  static int64_t cell_y(float y) { return static_cast<int64_t>(std::floor(y)); }

  const Polylines& lines_;
  std::vector<Cell> cells_;
  int64_t first_y_ = 0;
  std::vector<size_t> rows_;  // where each row of cells starts in cells_, from first_y_
};

void turn_round(std::vector<float>& chain) {
  for (size_t i = 0, j = chain.size() - 2; i < j; i += 2, j -= 2) {
    std::swap(chain[i], chain[j]);
    std::swap(chain[i + 1], chain[j + 1]);
  }
}

}  // namespace

Polylines joined(const Polylines& lines, float reach) {
  const Ends ends(lines);
  std::vector<bool> taken(lines.size(), false);
  const auto is_taken = [&](uint32_t line) { return taken[line]; };
  Polylines out;
  out.xy.reserve(lines.xy.size());
  std::vector<float> chain;
  // Carries the chain on at its end while some polyline's end is in reach.
  const auto carry_on = [&] {
    for (;;) {
      const int64_t end = ends.nearest(chain.data() + chain.size() - 2, reach, is_taken);
      if (end < 0) return;
      const size_t line = static_cast<size_t>(end) / 2;
      taken[line] = true;
      const float* first = lines.xy.data() + 2 * lines.begin_of(line);
      const float* last = lines.xy.data() + 2 * lines.ends[line];
      const size_t at = chain.size();
      if (end % 2 == 0) {
        chain.insert(chain.end(), first, last);
      } else {
        for (const float* p = last; p != first; p -= 2) chain.insert(chain.end(), {p[-2], p[-1]});
      }
      if ((chain[at] == chain[at - 2] && chain[at + 1] == chain[at - 1]))
        chain.erase(chain.begin() + static_cast<ptrdiff_t>(at), chain.begin() + static_cast<ptrdiff_t>(at) + 2);
    }
  };
  for (size_t line = 0; line < lines.size(); ++line) {
    if (taken[line] || lines.ends[line] == lines.begin_of(line)) continue;
    taken[line] = true;
    chain.assign(lines.xy.data() + 2 * lines.begin_of(line), lines.xy.data() + 2 * lines.ends[line]);
    carry_on();
    // Turned round, the chain's start is its end, to be carried on too;
    // then back the way its first polyline goes.
    turn_round(chain);
    carry_on();
    turn_round(chain);
    out.xy.insert(out.xy.end(), chain.begin(), chain.end());
    out.ends.push_back(static_cast<uint32_t>(out.points()));
  }
  return out;
}

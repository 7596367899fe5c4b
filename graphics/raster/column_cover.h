// What nearer rows have already taken of one screen column.
//
// Drawing front to back, a row may only paint the pixels of a column that no
// nearer row covers. The scanlines taken so far are kept as sorted runs that
// neither overlap nor touch, so a row that is wholly hidden, the common case
// deep in a surface, costs a search among a few runs, whatever its length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class ColumnCover {
 public:
  void clear() { runs_.clear(); }

  // Takes scanlines [lo, hi): calls paint(a, b) for each stretch [a, b) of
  // them that was not yet taken, top to bottom, and then holds them all.
  template <class Paint>
  void take(int32_t lo, int32_t hi, Paint&& paint) {
    if (lo >= hi) return;
    // The first run that ends at or below lo, so that it overlaps or touches.
    auto first = std::lower_bound(runs_.begin(), runs_.end(), lo,
                                  [](const Run& r, int32_t y) { return r.hi < y; });
    if (first == runs_.end() || first->lo > hi) {
      paint(lo, hi);
      runs_.insert(first, Run{lo, hi});
      return;
    }
    int32_t at = lo;
    int32_t end = hi;
    auto last = first;
    for (; last != runs_.end() && last->lo <= hi; ++last) {
      if (at < last->lo) paint(at, last->lo);
      at = std::max(at, last->hi);
      end = std::max(end, last->hi);
    }
    if (at < hi) paint(at, hi);
    first->lo = std::min(first->lo, lo);
    first->hi = end;
    runs_.erase(first + 1, last);
  }

  // Whether [lo, hi) is all taken already, within one run.
  bool hides(int32_t lo, int32_t hi) const {
    auto in = std::lower_bound(runs_.begin(), runs_.end(), hi,
                               [](const Run& r, int32_t y) { return r.hi < y; });
    return in != runs_.end() && in->lo <= lo;
  }

  // The runs held, for tests.
  size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    int32_t lo;
    int32_t hi;
  };
  std::vector<Run> runs_;
};

/*
 * Plans ever smaller copies of a grid, then fills them in order, each reduced from the one before.
 * The constructor only sets the shapes; build allocates and fills. Each finished level is
 * published through an atomic pointer, so other threads read either null or complete values.
 */
#include "grid_pyramid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/huge_pages.h"

std::vector<DrawnShape> GridPyramid::shapes(int rows, int columns) {
  std::vector<DrawnShape> out;
  DrawnShape last{rows, columns};
  while (last.rows > kCoarsest || last.columns > kCoarsest) {
    DrawnShape next{std::max(last.rows / 2, 1), std::max(last.columns / 2, 1)};
    // A side of one row or column halves the other twice, so that every
    // level holds at most a quarter of the one before.
    if (int64_t{next.rows} * next.columns * 4 > int64_t{last.rows} * last.columns) {
      // From 1 x 500 the halves are 1 x 250, and 250 x 4 exceeds 500, so the columns are halved
      // again to 125.
      if (next.rows == 1)
        next.columns = std::max(next.columns / 2, 1);
      else
        next.rows = std::max(next.rows / 2, 1);
    }
    last = next;
    out.push_back(last);
  }
  return out;
}

GridPyramid::GridPyramid(GridRef grid) : grid_(grid) {
  for (const DrawnShape& shape : shapes(grid.rows, grid.columns)) {
    auto level = std::make_unique<Level>();
    level->shape = shape;
    levels_.push_back(std::move(level));
  }
}

GridPyramid::~GridPyramid() = default;

bool GridPyramid::build(unsigned threads, const std::atomic<bool>& stop) {
  GridRef from = grid_;
  for (const std::unique_ptr<Level>& level : levels_) {
    const DrawnShape shape = level->shape;
    // A level made by an earlier call is skipped, even with stop set, and still feeds the next.
    if (!level->made.load(std::memory_order_relaxed)) {
      if (stop.load(std::memory_order_relaxed))
        return false;
      const size_t count = static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.columns);
      auto* room = static_cast<float*>(std::malloc(count * sizeof(float)));
      if (!room)
        return false;
      ask_for_huge_pages(room, count * sizeof(float));
      level->room = std::unique_ptr<float, void (*)(void*)>(room, std::free);
      try {
        reduce_grid(from.values, static_cast<size_t>(from.rows), static_cast<size_t>(from.columns),
                    room, static_cast<size_t>(shape.rows), static_cast<size_t>(shape.columns),
                    threads);
      } catch (const std::bad_alloc&) {
        // The published pointer is still null here, so a later call starts this level again.
        level->room.reset();
        return false;
      }
      // Pairs with the acquire in values(): a reader that sees the pointer also sees the floats
      // written before it.
      level->made.store(room, std::memory_order_release);
    }
    from = {level->room.get(), shape.rows, shape.columns};
  }
  return true;
}

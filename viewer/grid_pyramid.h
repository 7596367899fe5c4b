// The grid at halving resolutions, for the views whose screens can not set
// its own rows and columns apart: each level half the rows and columns of
// the one before, each place the highest value of its block there, as
// reduce_grid makes them, so that a level stands for blocks of the grid
// and no ridge or peak is lost.
//
// Made once, level after level, on a thread that the views do not wait
// for: each level can be drawn from as soon as it is made.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "grid_reduce.h"
#include "grid_turn.h"

class GridPyramid {
 public:
  // Levels are made while the last has more rows or columns than this.
  static constexpr int kCoarsest = 256;

  // The levels' shapes under a grid of rows x columns: the first half the
  // grid's rows and columns, each later one half the last's (rounded down;
  // where one side is down to 1, the other a quarter), until one has at
  // most kCoarsest of each; none for a grid that has that few already.
  // Together they hold less than a third of the grid's places.
  static std::vector<DrawnShape> shapes(int rows, int columns);

  // The levels of `grid`, none made yet; the grid stays unchanged while
  // they are made.
  explicit GridPyramid(GridRef grid);
  ~GridPyramid();
  GridPyramid(const GridPyramid&) = delete;
  GridPyramid& operator=(const GridPyramid&) = delete;

  size_t size() const { return levels_.size(); }
  DrawnShape shape(size_t level) const { return levels_[level]->shape; }
  // The level's values once it is made, else nullptr; from any thread.
  const float* values(size_t level) const {
    return levels_[level]->made.load(std::memory_order_acquire);
  }

  // Makes the levels not yet made, the finest first, each from the one
  // before (the first from the grid) on up to `threads` threads, and lets
  // each be drawn from as soon as it is made. Stops between levels once
  // `stop` is set. True where every level is made; false where it stopped
  // or memory ran out, the levels made before staying. From one thread.
  bool build(unsigned threads, const std::atomic<bool>& stop);

 private:
  struct Level {
    DrawnShape shape;
    std::unique_ptr<float, void (*)(void*)> room{nullptr, nullptr};
    std::atomic<const float*> made{nullptr};
  };
  GridRef grid_;
  std::vector<std::unique_ptr<Level>> levels_;
};

// The rows' polygons, laid out ahead of the drawing.
//
// Laying out a row reads its values and writes two coordinates a column:
// for a grid of hundreds of millions of values that is much of the drawing's
// time, spent on one core while the others wait. Rows of a large grid are
// therefore laid out on threads of their own, a few rows ahead of the one
// being drawn, each exactly as lay_out_row lays it out; a small grid is
// laid out row by row as it is drawn.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "row_layout.h"

class RowFeed {
 public:
  // The rows of `values` (rows x columns, row-major) as `layout` lays them
  // out. `points`, room for columns + 2 points, serves when they are laid
  // out one by one. threads: 0 chooses by the grid's size and the cores
  // this process may use; 1 lays out every row on the caller's thread.
  RowFeed(const SurfaceLayout& layout, const float* values, int16_t rows, int16_t columns,
          int16_t* points, unsigned threads = 0);
  ~RowFeed();
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  // Row y1's columns + 2 points. Rows are asked for in order, from 0; what
  // is given stays until the next call.
  const int16_t* row(int16_t y1);

  // The threads laying out rows: none when the caller's thread does.
  size_t threads() const { return threads_.size(); }

 private:
  void work(unsigned first, unsigned every);
  void stop();
  int16_t* slot(size_t k) { return slots_.get() + k * slot_size_; }

  const SurfaceLayout layout_;
  const float* const values_;
  const int16_t rows_;
  const int16_t columns_;
  int16_t* const points_;
  size_t slot_count_ = 0;
  size_t slot_size_ = 0;
  std::unique_ptr<int16_t[]> slots_;  // row r in slot r % slot_count_
  // The row that each slot holds, once laid out; -1 before.
  std::unique_ptr<std::atomic<int32_t>[]> ready_;
  std::atomic<bool> drawer_sleeping_{false};  // the caller's thread, waiting for a row
  // A thread's look-out: the row asked for last, as far as that thread's
  // next row depends on it. Each row asked for frees one slot, and so lets
  // one thread go on: only that one is told.
  struct alignas(64) Lane {
    std::atomic<int32_t> asked{0};
    std::atomic<bool> sleeping{false};
  };
  std::unique_ptr<Lane[]> lanes_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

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
  // batch: rows handed over at once; 0 chooses by the grid's size.
  RowFeed(const SurfaceLayout& layout, const float* values, int16_t rows, int16_t columns,
          int16_t* points, unsigned threads = 0, int16_t batch = 0);
  ~RowFeed();
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  // Row y1's columns + 2 points. Rows are asked for in order, from 0; what
  // is given stays until the next call.
  const int16_t* row(int16_t y1);

  // The threads laying out rows: none when the caller's thread does.
  size_t threads() const { return threads_.size(); }
  // Rows handed over at once, when there are threads.
  int32_t batch() const { return batch_; }

 private:
  void work(unsigned first, unsigned every);
  void stop();
  // Where row r is laid out: its batch's place in the ring, then its place
  // in the batch.
  int16_t* slot(int32_t r) {
    const size_t place = static_cast<size_t>(r / batch_) % ring_;
    const size_t row = place * static_cast<size_t>(batch_) + static_cast<size_t>(r % batch_);
    return slots_.get() + row * slot_size_;
  }

  const SurfaceLayout layout_;
  const float* const values_;
  const int16_t rows_;
  const int16_t columns_;
  int16_t* const points_;
  int32_t batch_ = 1;   // rows a batch
  int32_t batches_ = 0;  // batches in all, the last maybe short
  size_t ring_ = 0;      // batches laid out ahead at most: batch b in place b % ring_
  size_t slot_size_ = 0;
  std::unique_ptr<int16_t[]> slots_;
  // The batch that each place holds, once laid out; -1 before.
  std::unique_ptr<std::atomic<int32_t>[]> ready_;
  std::atomic<bool> drawer_sleeping_{false};  // the caller's thread, waiting for a batch
  // A thread's look-out: the row asked for last, as far as that thread's
  // next batch depends on it. The first row of each batch asked for frees
  // the place of the batch before, and so lets one thread go on: only that
  // one is told.
  struct alignas(64) Lane {
    std::atomic<int32_t> asked{0};
    std::atomic<bool> sleeping{false};
  };
  std::unique_ptr<Lane[]> lanes_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

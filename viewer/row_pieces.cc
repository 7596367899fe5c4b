/*
 * Scans one row's values from left to right, resuming at column_, and copies each run's vertices
 * between two baseline points.
 */
#include "row_pieces.h"

#include <cstring>

size_t RowPieces::next() {
  int16_t first = column_;
  while (first < columns_ && values_[first] != values_[first]) ++first;
  if (first == columns_) {
    column_ = columns_;
    return 0;
  }
  int16_t end = first;
  while (end < columns_ && values_[end] == values_[end]) ++end;
  column_ = end;
  first_ = first;
  // Column c's vertex is point c + 1; the baseline's y is that of point 0.
  const int16_t base = points_[1];
  const size_t n = static_cast<size_t>(end - first);
  // For a run of columns 1 to 2, n is 2: copying starts at points_[4] and the closing point fills
  // room_[6] and room_[7].
  room_[0] = points_[2 * static_cast<size_t>(first) + 2];
  room_[1] = base;
  std::memcpy(room_ + 2, points_ + 2 * static_cast<size_t>(first) + 2, 2 * n * sizeof(int16_t));
  room_[2 * n + 2] = points_[2 * static_cast<size_t>(end - 1) + 2];
  room_[2 * n + 3] = base;
  return n + 2;
}

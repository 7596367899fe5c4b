#include "grid_turn.h"

#include <algorithm>
#include <cstring>

#include "base/parts.h"

GridRef turned_shape(const GridRef& grid, Side from) {
  GridRef shape = grid;
  if (crosswise(from))
    std::swap(shape.rows, shape.columns);
  return shape;
}

void turn_grid(const GridRef& grid, Side from, float* out, unsigned threads) {
  const size_t rows = static_cast<size_t>(grid.rows);
  const size_t columns = static_cast<size_t>(grid.columns);
  const GridRef shape = turned_shape(grid, from);
  const size_t out_rows = static_cast<size_t>(shape.rows);
  const size_t out_columns = static_cast<size_t>(shape.columns);
  const float* in = grid.values;
  const unsigned parts =
      static_cast<unsigned>(std::clamp<size_t>(out_rows / 64, 1, std::max(threads, 1u)));
  // Each part writes a share of the turned rows; from the east and the
  // west a turned row reads the grid down one of its columns.
  run_in_parts(parts, [&](unsigned part) {
    const size_t lo = out_rows * part / parts;
    const size_t hi = out_rows * (part + 1) / parts;
    for (size_t i = lo; i < hi; ++i) {
      float* row = out + i * out_columns;
      switch (from) {
        case Side::kSouth:
          std::memcpy(row, in + i * columns, columns * sizeof(float));
          break;
        case Side::kNorth: {
          const float* source = in + (rows - 1 - i) * columns;
          for (size_t j = 0; j < out_columns; ++j)
            row[j] = source[columns - 1 - j];
          break;
        }
        case Side::kEast:
          // Turned row i is the grid's column i, its southern end first.
          for (size_t j = 0; j < out_columns; ++j)
            row[j] = in[(rows - 1 - j) * columns + i];
          break;
        case Side::kWest:
          // Turned row i is the grid's column columns - 1 - i, its northern end first.
          for (size_t j = 0; j < out_columns; ++j)
            row[j] = in[j * columns + (columns - 1 - i)];
          break;
      }
    }
  });
}

// For the tests of the views: the program's picture of a grid drawn the
// plain way, on a screen of that size, each row laid out in 16 bits and
// filled whole, first row first, as draw_surface draws it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/raster/raster.h"
#include "graphics/screen.h"
#include "row_layout.h"
#include "row_pieces.h"

inline Screen plain_picture(const std::vector<float>& values, int rows, int columns, int width,
                            int height, float scale = 1.0f) {
  Screen s{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
  const SurfaceLayout layout =
      lay_out_surface(static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1),
                      static_cast<int16_t>(rows), static_cast<int16_t>(columns), scale);
  FillStyle style{};
  style.fill_colour = 15;
  const Viewport clip{0, 0, width - 1, height - 1};
  std::vector<int16_t> points(2 * (static_cast<size_t>(columns) + 2)), piece(points.size());
  for (int r = 0; r < rows; ++r) {
    const float* row = values.data() + static_cast<size_t>(r) * columns;
    lay_out_row(layout, static_cast<int16_t>(r), row, static_cast<int16_t>(columns),
                points.data());
    // A row without gaps is one piece, its whole polygon.
    RowPieces pieces(row, static_cast<int16_t>(columns), points.data(), piece.data());
    while (const size_t n = pieces.next())
      fill_polygon(s, clip, n, piece.data(), style, 15);
  }
  return s;
}

// A rippled grid of values from 0.05 to 1.05, as the reader leaves them:
// 0.55 + 0.5 sin(along r c + down r) at row r, column c.
inline std::vector<float> ripple_grid(int rows, int columns, float along, float down) {
  std::vector<float> v(static_cast<size_t>(rows) * columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      v[static_cast<size_t>(r) * columns + c] =
          0.55f + 0.5f * std::sin(along * static_cast<float>(r * c) + down * static_cast<float>(r));
  return v;
}

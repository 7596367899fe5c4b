#include "terminal_fit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 24;

}  // namespace

CellPixels cell_pixels(const TerminalSize& terminal) {
  if (terminal.columns <= 0 || terminal.rows <= 0 || terminal.width_px <= 0 ||
      terminal.height_px <= 0)
    return {};
  CellPixels cell{terminal.width_px / terminal.columns, terminal.height_px / terminal.rows};
  if (cell.width <= 0 || cell.height <= 0)
    return {};
  return cell;
}

CellBox fit_picture(int width, int height, const TerminalSize& terminal, bool in_pixels) {
  int columns = terminal.columns > 0 ? terminal.columns : kDefaultColumns;
  int rows = terminal.rows > 0 ? terminal.rows : kDefaultRows;
  if (in_pixels && rows > 1)
    --rows;

  CellPixels cell = cell_pixels(terminal);
  double cell_w = cell.width > 0 ? cell.width : kAssumedCellWidth;
  double cell_h = cell.height > 0 ? cell.height : kAssumedCellHeight;

  // Cells across per cell down that keep the screen's shape.
  double across_per_row = (static_cast<double>(width) * cell_h) / (static_cast<double>(height) * cell_w);
  CellBox box;
  if (rows * across_per_row <= columns) {
    box.rows = rows;
    box.columns = static_cast<int>(std::lround(rows * across_per_row));
  } else {
    box.columns = columns;
    box.rows = static_cast<int>(std::lround(columns / across_per_row));
  }
  box.columns = std::clamp(box.columns, 1, columns);
  box.rows = std::clamp(box.rows, 1, rows);
  box.left = (columns - box.columns) / 2;
  box.top = (rows - box.rows) / 2;
  return box;
}

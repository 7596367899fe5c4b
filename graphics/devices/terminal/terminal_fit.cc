/*
 * Turns a terminal's reported size into the box of cells for a picture. The room loses its spare
 * row first, then whatever the pixel limit forbids; the direction that runs out first sets the
 * scale. Centring uses the room before the limit, so a limit shrinks the box about the same
 * middle.
 */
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
  // Whole-number division: 50 pixels over 100 columns gives 0, which counts as unknown and blanks
  // both measures.
  CellPixels cell{terminal.width_px / terminal.columns, terminal.height_px / terminal.rows};
  if (cell.width <= 0 || cell.height <= 0)
    return {};
  return cell;
}

CellBox fit_picture(int width, int height, const TerminalSize& terminal, bool in_pixels,
                    PixelLimit limit) {
  const int all_columns = terminal.columns > 0 ? terminal.columns : kDefaultColumns;
  int all_rows = terminal.rows > 0 ? terminal.rows : kDefaultRows;
  if (in_pixels && all_rows > 1)
    --all_rows;
  // The room the box may take: the whole terminal, or less where the
  // terminal takes no picture so large.
  int columns = all_columns, rows = all_rows;
  CellPixels cell = cell_pixels(terminal);
  if (cell.width > 0 && limit.width > 0)
    columns = std::clamp(limit.width / cell.width, 1, columns);
  if (cell.height > 0 && limit.height > 0)
    rows = std::clamp(limit.height / cell.height, 1, rows);

  double cell_w = cell.width > 0 ? cell.width : kAssumedCellWidth;
  double cell_h = cell.height > 0 ? cell.height : kAssumedCellHeight;

  // Cells across per cell down that keep the screen's shape.
  double across_per_row = (static_cast<double>(width) * cell_h) / (static_cast<double>(height) * cell_w);
  CellBox box;
  // With 1:2 cells 640 x 480 needs 2.67 columns a row: 40 rows want 107 of 100 columns, so the
  // width decides and 37.5 rows round to 38.
  if (rows * across_per_row <= columns) {
    box.rows = rows;
    box.columns = static_cast<int>(std::lround(rows * across_per_row));
  } else {
    box.columns = columns;
    box.rows = static_cast<int>(std::lround(columns / across_per_row));
  }
  // Rounding can reach 0, as the rows do for 8192 x 320 on 2 x 2 cells.
  box.columns = std::clamp(box.columns, 1, columns);
  box.rows = std::clamp(box.rows, 1, rows);
  box.left = (all_columns - box.columns) / 2;
  box.top = (all_rows - box.rows) / 2;
  return box;
}

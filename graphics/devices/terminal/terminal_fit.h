// Where the picture goes on a terminal: the largest box of character cells
// that keeps the screen's shape, centred in the terminal.
#pragma once

// The terminal's size as it reports it: cells, and pixels where it knows them
// (0 where it does not).
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int width_px = 0;
  int height_px = 0;
};

// A box of cells, from the terminal's top-left cell (0, 0).
struct CellBox {
  int left = 0;
  int top = 0;
  int columns = 0;
  int rows = 0;
  bool operator==(const CellBox&) const = default;
};

// The pixel size of one cell, or 0 x 0 where the terminal does not say.
struct CellPixels {
  int width = 0;
  int height = 0;
  bool operator==(const CellPixels&) const = default;
};
CellPixels cell_pixels(const TerminalSize& terminal);

// Without pixel sizes a character cell is taken to be twice as tall as wide,
// as it is in nearly every terminal font.
constexpr int kAssumedCellWidth = 1;
constexpr int kAssumedCellHeight = 2;

// The largest picture in pixels a terminal takes, each way; 0 x 0 for no
// limit.
struct PixelLimit {
  int width = 0;
  int height = 0;
  bool operator==(const PixelLimit&) const = default;
};

// What a terminal that does not say takes of a sixel picture: xterm's
// default, which others that share its limit keep too.
constexpr PixelLimit kDefaultSixelLimit = {1000, 1000};

// Fits a width x height screen into the terminal, keeping its shape with the
// cells' own proportions (the reported pixel size of a cell, else the assumed
// one), as large as fits. A picture in pixels (sixel, kitty) leaves the last
// row free, since the cursor steps to the row below it and would scroll the
// terminal. At least one cell each way; a terminal of no known size is taken
// as 80 x 24. Where the cells' pixel size is known, the box also stays
// within `limit` (still centred in the whole terminal).
CellBox fit_picture(int width, int height, const TerminalSize& terminal, bool in_pixels,
                    PixelLimit limit = {});

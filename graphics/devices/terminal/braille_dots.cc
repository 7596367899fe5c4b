/*
 * Gathers the lit pixels into cells in one pass, each setting its bit and the cell keeping its
 * lightest colour.
 */
#include "braille_dots.h"

#include "terminal_shrink.h"

std::vector<BrailleCell> braille_cells(const Screen& dots) {
  // Rounded up, so that 5 dots across get 3 cells.
  const int across = (dots.width + kBrailleDotsAcross - 1) / kBrailleDotsAcross;
  const int down = (dots.height + kBrailleDotsDown - 1) / kBrailleDotsDown;
  std::vector<BrailleCell> cells(static_cast<size_t>(across) * static_cast<size_t>(down));
  for (int y = 0; y < dots.height; ++y) {
    for (int x = 0; x < dots.width; ++x) {
      const uint8_t colour = dots.at(x, y) & 15;
      if (colour == 0)
        continue;
      BrailleCell& cell = cells[static_cast<size_t>(y / kBrailleDotsDown) * across +
                                static_cast<size_t>(x / kBrailleDotsAcross)];
      cell.symbol |= 1u << braille_bit(x % kBrailleDotsAcross, y % kBrailleDotsDown);
      // Colour 0 marks a cell without dots yet, so its first dot sets the colour however dark.
      if (cell.colour == 0 || colour_lightness(colour) > colour_lightness(cell.colour))
        cell.colour = colour;
    }
  }
  return cells;
}

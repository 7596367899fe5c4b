// A picture of dots read as braille symbols: each character cell holds 2 x 4
// dots, one bit each of the symbol's code above U+2800, so that a picture
// drawn at the dots' own resolution keeps every line it has, dot for dot.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/screen.h"

inline constexpr int kBrailleDotsAcross = 2;
inline constexpr int kBrailleDotsDown = 4;
inline constexpr uint32_t kBrailleBlank = 0x2800;

// The bit of the symbol's code for the dot at (x, y) of its cell, x from 0
// to 1 and y from 0 to 3: dots 1 to 3 and 4 to 6 down the two columns, then
// 7 and 8 below them.
constexpr int braille_bit(int x, int y) { return y < 3 ? x * 3 + y : 6 + x; }

// One cell: its symbol, and the colour its dots are shown in (0 where it has
// none).
struct BrailleCell {
  uint32_t symbol = kBrailleBlank;
  uint8_t colour = 0;
  bool operator==(const BrailleCell&) const = default;
};

// `dots` as cells, row after row, (width + 1) / 2 across and (height + 3) / 4
// down: every pixel not of the background colour 0 is a dot, and a cell's
// colour is the lightest of its dots'.
std::vector<BrailleCell> braille_cells(const Screen& dots);

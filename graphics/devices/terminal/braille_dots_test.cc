#include "braille_dots.h"

#include <gtest/gtest.h>

namespace {

Screen blank(int width, int height) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
}

// Each of a cell's eight dots alone gives its own symbol, by the braille
// numbering of the dots.
TEST(BrailleCells, EachDotItsOwnBit) {
  struct Case {
    int x, y;
    uint32_t symbol;
  };
  const Case cases[] = {
      {0, 0, 0x2801}, {0, 1, 0x2802}, {0, 2, 0x2804}, {1, 0, 0x2808},
      {1, 1, 0x2810}, {1, 2, 0x2820}, {0, 3, 0x2840}, {1, 3, 0x2880},
  };
  for (const Case& c : cases) {
    Screen dots = blank(2, 4);
    dots.pixels[static_cast<size_t>(c.y) * 2 + c.x] = 15;
    std::vector<BrailleCell> cells = braille_cells(dots);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], (BrailleCell{c.symbol, 15})) << c.x << "," << c.y;
  }
}

// A picture of several cells: each its own dots, row after row, the blank
// ones blank; a colour of the lightest dot; a partial last cell each way.
TEST(BrailleCells, CellsInOrderLightestColour) {
  Screen dots = blank(5, 6);  // 3 x 2 cells, the last column and row partial
  auto set = [&](int x, int y, uint8_t colour) {
    dots.pixels[static_cast<size_t>(y) * 5 + x] = colour;
  };
  set(0, 0, 1);   // cell 0: blue, then white, the lightest wins
  set(1, 3, 15);
  set(4, 0, 4);   // cell 2, partial: only its left column
  set(2, 5, 8);   // cell 4, second row of cells
  std::vector<BrailleCell> cells = braille_cells(dots);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0], (BrailleCell{0x2881, 15}));
  EXPECT_EQ(cells[1], BrailleCell{});
  EXPECT_EQ(cells[2], (BrailleCell{0x2801, 4}));
  EXPECT_EQ(cells[3], BrailleCell{});
  EXPECT_EQ(cells[4], (BrailleCell{0x2802, 8}));
  EXPECT_EQ(cells[5], BrailleCell{});
}

// Every dot lit: the full cell, U+28FF.
TEST(BrailleCells, FullCell) {
  Screen dots = blank(2, 4);
  std::fill(dots.pixels.begin(), dots.pixels.end(), uint8_t{7});
  EXPECT_EQ(braille_cells(dots)[0], (BrailleCell{0x28FF, 7}));
}

}  // namespace

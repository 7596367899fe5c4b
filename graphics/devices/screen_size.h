// The size of screen that detection chooses for a grid, as a bigger display
// would be given a bigger mode: big enough that at the scale 1 neighbouring
// columns and rows lie at least a pixel apart.
#pragma once

// The grid's columns and rows; 0 where the program has not told them.
struct GridShape {
  int columns = 0;
  int rows = 0;
  bool operator==(const GridShape&) const = default;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// 640 x 480 for a grid of at most 319 columns and 239 rows, and for one of
// unknown shape. Any other grid gets the smallest screen of 4k x 3k pixels
// (k whole, from 160) on which (4k - 1) div columns and (3k - 1) div rows are
// both at least 2; where no k up to 2048 does, 8192 x 6144.
ScreenSize screen_size_for(GridShape grid);

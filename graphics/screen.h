// The in-memory screen: one byte per pixel holding a colour number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, width * height

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Inclusive pixel bounds; drawing is clipped to them.
struct Viewport {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
};

// How a fill colours the pixels it covers: pixel (X, Y) of the screen takes
// the fill colour when bit 0x80 >> (X & 7) of pattern[Y & 7] is set, else the
// back colour, so the pattern stays put on the screen whatever the viewport.
struct FillStyle {
  uint8_t pattern[8];   // one byte per row of an 8 x 8 cell, bit 7 leftmost
  uint8_t fill_colour;  // for set bits
  uint8_t back_colour;  // for clear bits

  // The colour of screen pixel (x, y): the one place the rule is kept.
  uint8_t colour_at(int64_t x, int64_t y) const {
    return (pattern[y & 7] & (0x80 >> (x & 7))) ? fill_colour : back_colour;
  }
  bool operator==(const FillStyle&) const = default;
};

// The standard 16-colour palette (0 black ... 15 white) as 0xRRGGBB.
extern const uint32_t kPalette[16];

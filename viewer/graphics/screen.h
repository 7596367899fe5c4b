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

// The standard 16-colour palette (0 black ... 15 white) as 0xRRGGBB.
extern const uint32_t kPalette[16];

// The screen of the open graphics session, or nullptr when none is open.
// For tests and benchmarks that look at what was drawn.
const Screen* graph_screen();

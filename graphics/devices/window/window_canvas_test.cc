#include "window_canvas.h"

#include <gtest/gtest.h>
#include <random>

#include "graphics/devices/shared/area_reduce.h"

namespace {

Screen random_screen(int width, int height) {
  Screen screen{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  std::mt19937 random(11);
  for (uint8_t& p : screen.pixels)
    p = static_cast<uint8_t>(random() % 16);
  return screen;
}

uint32_t at(const std::vector<uint32_t>& canvas, int window_width, int x, int y) {
  return canvas[static_cast<size_t>(y) * window_width + x];
}

// Magnified by a whole factor, each screen pixel is a square of its own
// colour, cut where the window ends; black where the picture is not.
TEST(PaintView, WholeFactorGivesCrispSquares) {
  const Screen screen = random_screen(20, 10);
  struct Case {
    Placement view;
    int window_width, window_height;
  };
  const Case cases[] = {
      {{0, 0, 60, 30}, 60, 30},
      {{5, 3, 40, 20}, 50, 26},       // black around
      {{-17, -9, 80, 40}, 30, 20},    // zoomed in and panned: edges out of view
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> canvas;
    paint_view(screen, c.view, c.window_width, c.window_height, canvas);
    ASSERT_EQ(canvas.size(), size_t(c.window_width) * c.window_height);
    const int factor = c.view.width / screen.width;
    for (int y = 0; y < c.window_height; ++y)
      for (int x = 0; x < c.window_width; ++x) {
        const int sx = x - c.view.left, sy = y - c.view.top;
        const bool inside = sx >= 0 && sy >= 0 && sx < c.view.width && sy < c.view.height;
        const uint32_t want =
            0xFF000000u | (inside ? kPalette[screen.at(sx / factor, sy / factor)] : 0);
        ASSERT_EQ(at(canvas, c.window_width, x, y), want) << x << "," << y;
      }
  }
}

// Reduced, the part in view is the area-averaged part of the screen under it.
TEST(PaintView, ReducedViewIsTheAreaMeanOfWhatIsInView) {
  const Screen screen = random_screen(50, 40);
  // The whole screen at 30 x 24, centred in 40 x 30.
  std::vector<uint32_t> canvas;
  paint_view(screen, {5, 3, 30, 24}, 40, 30, canvas);
  std::vector<uint32_t> whole = reduce_area(screen, kPalette, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x < 35 && y >= 3 && y < 27;
      const uint32_t want = 0xFF000000u | (inside ? whole[(y - 3) * 30 + (x - 5)] : 0);
      ASSERT_EQ(at(canvas, 40, x, y), want) << x << "," << y;
    }
  // Zoomed to 40 x 32 and panned, in a 25 x 20 window: window pixel (x, y)
  // covers screen [(x + 7) * 1.25, (x + 8) * 1.25) across, and so on down.
  paint_view(screen, {-7, -4, 40, 32}, 25, 20, canvas);
  std::vector<uint32_t> part(25 * 20);
  reduce_area(screen, kPalette, {7 * 1.25, 4 * 1.25, 25 * 1.25, 20 * 1.25}, 25, 20, part.data(),
              25);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 25; ++x)
      ASSERT_EQ(at(canvas, 25, x, y), 0xFF000000u | part[y * 25 + x]) << x << "," << y;
}

}  // namespace

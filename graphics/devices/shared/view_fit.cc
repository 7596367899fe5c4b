/*
 * Fits a picture into a window by a whole factor, or in proportion where it is too large, and
 * keeps a moved one over it.
 */
#include "view_fit.h"

#include <algorithm>
#include <cstdint>

int whole_scale(int room_width, int room_height, int width, int height) {
  if (width <= 0 || height <= 0)
    return 1;
  // A room of zero or less gives a factor below 1, raised to 1.
  return std::max(1, std::min(room_width / width, room_height / height));
}

namespace {

// Half of what is left over, rounded toward the top left.
int centre(int room, int size) { return (room - size) / 2; }

}  // namespace

int keep_in_view(int at, int size, int room) {
  if (size <= room)
    return centre(room, size);
  // The lower bound is negative here: 400 in 300 may start from -100 to 0.
  return std::clamp(at, room - size, 0);
}

Placement place(int window_width, int window_height, int width, int height) {
  Placement p;
  if (width <= 0 || height <= 0)
    return p;
  if (width <= window_width && height <= window_height) {
    const int scale = whole_scale(window_width, window_height, width, height);
    p.width = width * scale;
    p.height = height * scale;
  } else if (int64_t{window_width} * height <= int64_t{window_height} * width) {
    // The width is what limits: the whole of it, the height in proportion.
    p.width = std::max(window_width, 1);
    // At least 1, as a long shape could be cut to 0; 8000 x 200 in 1280 gives 32.
    p.height = static_cast<int>(std::max<int64_t>(int64_t{height} * p.width / width, 1));
  } else {
    p.height = std::max(window_height, 1);
    p.width = static_cast<int>(std::max<int64_t>(int64_t{width} * p.height / height, 1));
  }
  p.left = centre(window_width, p.width);
  p.top = centre(window_height, p.height);
  return p;
}

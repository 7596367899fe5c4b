#include "window_fit.h"

#include <algorithm>

int whole_scale(int room_width, int room_height, int width, int height) {
  if (width <= 0 || height <= 0)
    return 1;
  return std::max(1, std::min(room_width / width, room_height / height));
}

namespace {

// Half of what is left over, rounded toward the top left, also when the
// screen is the larger.
int centre(int room, int size) {
  int spare = room - size;
  return spare >= 0 ? spare / 2 : -((-spare + 1) / 2);
}

}  // namespace

Placement place(int window_width, int window_height, int width, int height) {
  Placement p;
  p.scale = whole_scale(window_width, window_height, width, height);
  p.left = centre(window_width, width * p.scale);
  p.top = centre(window_height, height * p.scale);
  return p;
}

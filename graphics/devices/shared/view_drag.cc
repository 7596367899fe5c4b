#include "view_drag.h"

#include <algorithm>
#include <cstdio>

DragTurn drag_turn(TurnDrag& drag, int dx, int dy) {
  drag.dial += dx;
  drag.down += dy;
  DragTurn turn;
  turn.turn = dial_turn(drag.dial);
  // Whole notches toward zero, so that a drag back undoes them at the same
  // places.
  const int down = drag.down / kLiftPixels;
  drag.down -= down * kLiftPixels;
  turn.notches = -down;
  return turn;
}

float lifted(float height, float factor) { return std::clamp(height * factor, 0.01f, 100.0f); }

std::string view_caption(double zoom, Side side, double turn, float height) {
  static const char* const kSides[] = {"south", "east", "north", "west"};
  // Between two sides, the degrees on from the south.
  char from[48];
  if (turn == 0)
    std::snprintf(from, sizeof from, "the %s", kSides[static_cast<int>(side)]);
  else
    std::snprintf(from, sizeof from, "%.4g degrees", 90.0 * static_cast<int>(side) + turn);
  char text[200];
  std::snprintf(text, sizeof text, " - zoom %.2f, from %s, height %.3g", zoom, from,
                static_cast<double>(height));
  return text;
}

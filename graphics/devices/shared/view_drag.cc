#include "view_drag.h"

#include <algorithm>
#include <cstdio>

DragTurn drag_turn(TurnDrag& drag, int dx, int dy) {
  drag.across += dx;
  drag.down += dy;
  DragTurn turn;
  // Whole steps toward zero, so that a drag back undoes them at the same
  // places.
  turn.quarters = drag.across / kTurnPixels;
  drag.across -= turn.quarters * kTurnPixels;
  const int down = drag.down / kLiftPixels;
  drag.down -= down * kLiftPixels;
  turn.notches = -down;
  return turn;
}

float lifted(float height, float factor) { return std::clamp(height * factor, 0.01f, 100.0f); }

std::string view_caption(double zoom, Side side, float height) {
  static const char* const kSides[] = {"south", "east", "north", "west"};
  char text[160];
  std::snprintf(text, sizeof text, " - zoom %.2f, from the %s, height %.3g", zoom,
                kSides[static_cast<int>(side)], static_cast<double>(height));
  return text;
}

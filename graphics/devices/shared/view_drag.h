// The rules by which the mouse turns the surface and changes its height,
// shared by the devices that show views of it: a drag with the right button
// turns it a quarter every kTurnPixels across and makes it higher or lower
// a notch every kLiftPixels up or down; the wheel with Shift changes the
// height a larger step at a time.
#pragma once

#include <string>

#include "graphics/surface_source.h"

constexpr int kTurnPixels = 120;
constexpr int kLiftPixels = 16;
// The height's factor for a notch of a drag, and for a step of the wheel.
constexpr float kLiftNotch = 1.1f;
constexpr float kLiftStep = 1.25f;

// How far a right drag has gone since the button went down, less what has
// already turned or lifted the view, in the device's pixels.
struct TurnDrag {
  int across = 0;
  int down = 0;
};

// What a drag's move does to the view: quarter turns (on to the east from
// the south where positive) and notches of height (higher where positive).
struct DragTurn {
  int quarters = 0;
  int notches = 0;
  bool operator==(const DragTurn&) const = default;
};

// The drag moved by (dx, dy) more: the whole quarters and notches it has
// gone, taken off `drag`, the rest kept for the next move.
DragTurn drag_turn(TurnDrag& drag, int dx, int dy);

// `height` times `factor`, within what --height takes (0.01 to 100).
float lifted(float height, float factor);

// The words a title adds for a view: " - zoom 3.00, from the east, height 1",
// or "from 45 degrees" where the view is `turn` degrees on from `side`.
std::string view_caption(double zoom, Side side, double turn, float height);

// The rules by which the mouse turns the surface and changes its height,
// shared by the devices that show views of it: a drag with the right button
// turns it by the dial across (view_dial: a quarter every kTurnPixels,
// resting on each side, whole degrees between) and makes it higher or
// lower a notch every kLiftPixels up or down; the wheel with Shift changes
// the height a larger step at a time.
#pragma once

#include <string>

#include "graphics/surface_source.h"
#include "view_dial.h"

constexpr int kLiftPixels = 16;
// The height's factor for a notch of a drag, and for a step of the wheel.
constexpr float kLiftNotch = 1.1f;
constexpr float kLiftStep = 1.25f;

// Where the right drags stand, in the device's pixels: the dial's place
// across, which one drag takes on from where the last left it (put back
// with dial_place where the view is set otherwise), and how far down the
// drag has gone since the button went down, less the notches that have
// already lifted the view.
struct TurnDrag {
  int dial = 0;
  int down = 0;
};

// What a drag's move does to the view: the turn the dial now gives, and
// notches of height (higher where positive).
struct DragTurn {
  DialTurn turn;
  int notches = 0;
  bool operator==(const DragTurn&) const = default;
};

// The drag moved by (dx, dy) more: the dial moved on by dx and the turn it
// gives, and the whole notches the drag has gone down or up, taken off
// `drag`, the rest kept for the next move.
DragTurn drag_turn(TurnDrag& drag, int dx, int dy);

// `height` times `factor`, within what --height takes (0.01 to 100).
float lifted(float height, float factor);

// The words a title adds for a view: " - zoom 3.00, from the east, height 1",
// or "from 45 degrees" where the view is `turn` degrees on from `side`.
std::string view_caption(double zoom, Side side, double turn, float height);

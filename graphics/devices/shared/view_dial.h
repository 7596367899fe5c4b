// The turn a right drag across a view gives, in the window and the
// terminal alike: a dial of pixels, a quarter turn every kTurnPixels, that
// rests on each side for a stretch around it, so that a side is reached
// exactly and easily, and turns through the whole degrees in between.
#pragma once

#include "graphics/surface_source.h"

// A quarter turn of the dial.
constexpr int kTurnPixels = 120;
// The dial rests on a side this many pixels before and after it.
inline constexpr int kTurnRest = 20;

struct DialTurn {
  Side side = Side::kSouth;
  double past = 0;  // whole degrees past the side, 0 to 89
  bool operator==(const DialTurn&) const = default;
};

// Where the dial, at `pixels` from the south (negative to the west), turns
// the view: on a side within kTurnRest of its quarter, else the whole
// degrees of the way between the two rests.
DialTurn dial_turn(int pixels);

// The dial's place for a view from `side`, `past` degrees on: the side's
// quarter, or where between the rests those degrees stand.
int dial_place(Side side, double past);

// The screen a view of the surface is laid out on, in a device that shows
// the surface from other sides: a side that turns the grid a quarter from
// the first picture's exchanges its columns and rows, and gets the screen
// the program would have been given for the grid so turned, so that its
// picture is the one that grid gets drawn the plain way.
#pragma once

#include "graphics/surface_source.h"
#include "screen_size.h"

// `first`, the first picture's screen, for a view from `side` where that
// lies along the first picture's side `first_side` (the same or the
// opposite one); else `crosswise`, the screen chosen for the grid with its
// columns and rows exchanged (the named size where one was named), or
// `first` where that is not known (0 wide).
constexpr ScreenSize view_screen(Side side, Side first_side, ScreenSize first,
                                 ScreenSize crosswise) {
  if (crosswise_to(side, first_side) && crosswise.width > 0 && crosswise.height > 0)
    return crosswise;
  return first;
}

// The screen a device that explores views lays a view out on, the window
// and the terminal alike: the screen the program would have been given for
// the grid the view draws, so that a view from any side or angle is that
// grid's picture drawn the plain way.
#pragma once

#include "graphics/devices/screen_size.h"
#include "graphics/surface_source.h"

// The screens a device knows of as it starts: the first picture's, the one
// the program would be given for the grid with its columns and rows
// exchanged (0 wide where not known), and the size ZELTO_SIZE names, which
// every turned view is then laid out on (0 wide where none is named).
struct ViewScreens {
  ScreenSize first;
  ScreenSize crosswise;
  ScreenSize named;
};

// The screen for a view from `side`, `turn` degrees on: the first
// picture's from where it is seen; a quarter turn or two from a first
// picture on a side, view_screen's; from between two sides, or from a side
// where the first picture is between two, the one the program would be
// given for the turned grid `source` draws (the named size where there is
// one), the first picture's where that grid is not known.
ScreenSize turned_screen(const SurfaceSource& source, Side side, double turn,
                         const ViewScreens& screens);

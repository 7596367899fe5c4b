// Zooming and panning the screen in its window with the mouse: the wheel
// steps the magnification about the pointer, from the whole screen fitted to
// the window (place) up to 8 window pixels a screen pixel; a drag moves the
// picture. Above 1:1 the steps are whole factors, so screen pixels stay crisp
// squares; below it each step is a quarter, the picture area-averaged.
#pragma once

#include "view_fit.h"

// What the window is and what it shows.
struct ViewRoom {
  int window_width;
  int window_height;
  int screen_width;
  int screen_height;
};

// The most window pixels a screen pixel is zoomed to, unless the whole
// screen fitted to the window is already more.
constexpr int kMostZoom = 8;

// `view` zoomed in by `steps` wheel steps (out where negative), the screen
// point under the pointer (pointer_x, pointer_y) staying under it as far as
// the picture can be kept over the window. Zoomed out to the fitted view or
// beyond, it is the fitted view.
Placement zoom(const Placement& view, int steps, int pointer_x, int pointer_y,
               const ViewRoom& room);

// `view` moved by (dx, dy) window pixels, as far as it stays over the window.
Placement pan(const Placement& view, int dx, int dy, const ViewRoom& room);

// `view` in a window that may have changed its size: kept over it, centred
// along a side where it fits.
Placement keep_over(const Placement& view, const ViewRoom& room);

// The whole factor by which `view` magnifies the screen, or 0 where it is not
// a whole magnification (a reduced view).
int whole_factor(const Placement& view, int screen_width, int screen_height);

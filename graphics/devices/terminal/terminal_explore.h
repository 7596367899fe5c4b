// Exploring the surface on a terminal with the mouse, as in the window: the
// wheel zooms about the pointer's cell, a drag with the left button pans, a
// drag with the right one turns the surface and changes its height (as
// Shift with the wheel does, where the terminal reports Shift), and a double
// click gives the first view back. The right drag turns by the window's
// dial, resting on each side and through the whole degrees between. The
// rules are the window's own; this is only their translation from the
// terminal's cells.
#pragma once

#include <cstdint>

#include "graphics/devices/screen_size.h"
#include "graphics/devices/shared/turned_screen.h"
#include "graphics/devices/shared/view_drag.h"
#include "graphics/devices/shared/view_zoom.h"
#include "graphics/surface_source.h"
#include "graphics/tty/tty_keys.h"
#include "terminal_fit.h"

// Two presses of the left button at most this far apart in time, and a
// cell apart, make a double click.
constexpr int64_t kDoubleClickMs = 400;

// Where a terminal's picture of the surface stands: its box of cells, the
// picture's own pixels a cell (braille dots, or the cell's pixels for a
// picture in pixels), and the pixels of the hand's move a cell (the cell's
// pixels where the terminal says them), which the right drag's rule counts.
struct ExploreRoom {
  CellBox box;
  int unit_width = 1, unit_height = 1;
  int hand_width = 1, hand_height = 1;
};

class TerminalExplore {
 public:
  // The first picture as `source` has it (its side, turn and height, and
  // the grid of each view, whose screen a view is laid out on), and the
  // screens known as the device starts. `source` outlives this.
  TerminalExplore(const SurfaceSource& source, const ViewScreens& screens);

  // The view after the mouse's report `report` at `now_ms` (a monotonic
  // clock) on a picture standing in `room`, which is laid out for the
  // screen of the side looked from now; true where the view changed.
  bool act(const MouseReport& report, int64_t now_ms, const ExploreRoom& room);

  // The screen the side and turn looked from now are laid out on.
  ScreenSize side_screen() const;
  // The picture's place over the room's pixels, the whole side fitted to
  // them or as zoomed and panned.
  Placement placement(const ExploreRoom& room) const;
  // The view is the first picture: its side, turn and height, fitted whole.
  bool first() const {
    return fitted_ && side_ == first_side_ && turn_ == first_turn_ && height_ == first_height_;
  }
  bool fitted() const { return fitted_; }
  Side side() const { return side_; }
  // Degrees on from side() toward the next side, 0 to below 90.
  double turn() const { return turn_; }
  float height() const { return height_; }
  // The picture's pixels a screen pixel, as the window's title says it.
  double zoom(const ExploreRoom& room) const;

 private:
  ViewRoom view_room(const ExploreRoom& room) const;
  bool lift(float factor);

  const SurfaceSource& source_;
  const ViewScreens screens_;
  const Side first_side_;
  const double first_turn_;
  const float first_height_;
  Side side_;
  double turn_;
  float height_;
  bool fitted_ = true;
  Placement view_;  // while not fitted
  TurnDrag drag_;  // its dial at the view's turn
  int last_column_ = 0, last_row_ = 0;  // where the held button was last
  int64_t pressed_at_ = -kDoubleClickMs - 1;  // the last left press, for a double click
  int pressed_column_ = -2, pressed_row_ = -2;
};

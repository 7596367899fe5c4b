// Drawing a view of the surface: the part of the picture that a screen of
// the view's size would show, drawn onto a target of the part's size, from
// the rows and columns that reach it alone.
#pragma once

#include <functional>

#include "graphics/screen.h"
#include "graphics/surface_source.h"
#include "grid_turn.h"

// Draws `grid` (already seen from the view's side: view.from is not looked
// at) onto `target` as the program draws its picture on a screen of
// view.screen_width x view.screen_height and the target would show that
// screen's part from (view.left, view.top): the background cleared, each
// row a row profile of the background colour outlined in white, nearer
// rows hiding farther ones. Each value is taken times `height`, the exact
// values at 1; `top_value` is at least the grid's largest value, so that
// rows whose profiles can not reach the target are left out. Coordinates
// beyond 16 bits from the target are brought to its edge, so a profile far
// too high to be seen whole meets the target a little steeper than it is.
// Gives up, returning false, when `stop` says so between rows. Split into
// up to `stripes` stripes of columns, each drawn on a thread of its own
// (`stop` then asked on each), with the same pixels as one stripe.
bool draw_view(const GridRef& grid, float top_value, float height, float scale,
               const SurfaceView& view, Screen& target, const std::function<bool()>& stop,
               unsigned stripes = 1);

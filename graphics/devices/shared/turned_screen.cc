/*
 * Tries the screens already known before asking the source for the view's grid, which only views
 * at an angle, or from an angled first picture, need.
 */
#include "turned_screen.h"

#include "graphics/devices/view_screen.h"

ScreenSize turned_screen(const SurfaceSource& source, Side side, double turn,
                         const ViewScreens& screens) {
  if (side == source.first_side() && turn == source.first_turn())
    return screens.first;
  if (turn == 0 && source.first_turn() == 0)
    return view_screen(side, source.first_side(), screens.first, screens.crosswise);
  const ViewGrid grid = source.view_grid(side, turn);
  // Tested before the named size, so an unknown grid gets the first screen even where a size is
  // named.
  if (grid.rows < 1 || grid.columns < 1)
    return screens.first;
  return screens.named.width > 0 ? screens.named : screen_size_for({grid.columns, grid.rows});
}

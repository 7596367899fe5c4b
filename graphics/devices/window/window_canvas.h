// The window's pixels for a view of the screen: crisp squares where the view
// magnifies by a whole factor, area-averaged everywhere else, black around.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/screen.h"
#include "graphics/devices/shared/view_fit.h"

// `canvas` becomes the window_width x window_height window, row after row,
// each pixel 0xFFRRGGBB, showing the screen spread over `view`.
void paint_view(const Screen& screen, const Placement& view, int window_width,
                int window_height, std::vector<uint32_t>& canvas);

#include "view_zoom.h"

#include <algorithm>
#include <cmath>

namespace {

// Below 1:1, each wheel step zooms by this factor.
constexpr double kStep = 1.25;

double scale_of(const Placement& view, const ViewRoom& room) {
  return static_cast<double>(view.width) / room.screen_width;
}

// The scale one wheel step in from `scale`, and one out.
double step_in(double scale) {
  if (scale < 1)
    return std::min(1.0, scale * kStep);
  return std::floor(scale) + 1;
}
double step_out(double scale) {
  if (scale > 1)
    return std::ceil(scale) - 1;
  return scale / kStep;
}

}  // namespace

Placement keep_over(const Placement& view, const ViewRoom& room) {
  Placement p = view;
  p.left = keep_in_view(view.left, view.width, room.window_width);
  p.top = keep_in_view(view.top, view.height, room.window_height);
  return p;
}

Placement zoom(const Placement& view, int steps, int pointer_x, int pointer_y,
               const ViewRoom& room) {
  const Placement whole = place(room.window_width, room.window_height, room.screen_width,
                                room.screen_height);
  const double least = scale_of(whole, room);
  const double most = std::max(least, static_cast<double>(kMostZoom));
  double scale = std::max(scale_of(view, room), least);
  for (; steps > 0; --steps)
    scale = std::min(step_in(scale), most);
  for (; steps < 0; ++steps)
    scale = step_out(scale);
  // Fitted or less: the whole screen. A hair over counts as fitted too, so
  // that the steps out land on it rather than a pixel beside it.
  if (scale * room.screen_width <= whole.width + 0.5)
    return whole;

  Placement p;
  p.width = static_cast<int>(std::lround(scale * room.screen_width));
  p.height = static_cast<int>(std::lround(scale * room.screen_height));
  // The screen point under the pointer, in screen pixels, stays under it.
  const double x = static_cast<double>(pointer_x - view.left) / view.width;
  const double y = static_cast<double>(pointer_y - view.top) / view.height;
  p.left = static_cast<int>(std::lround(pointer_x - x * p.width));
  p.top = static_cast<int>(std::lround(pointer_y - y * p.height));
  return keep_over(p, room);
}

Placement pan(const Placement& view, int dx, int dy, const ViewRoom& room) {
  Placement p = view;
  p.left += dx;
  p.top += dy;
  return keep_over(p, room);
}

int whole_factor(const Placement& view, int screen_width, int screen_height) {
  if (screen_width <= 0 || screen_height <= 0 || view.width % screen_width != 0 ||
      view.height % screen_height != 0)
    return 0;
  const int factor = view.width / screen_width;
  return factor >= 1 && factor == view.height / screen_height ? factor : 0;
}

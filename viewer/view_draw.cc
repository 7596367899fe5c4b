#include "view_draw.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/raster/raster.h"
#include "graphics/raster/stacked_rows.h"
#include "row_pieces.h"
#include "wide_layout.h"

namespace {

constexpr uint8_t kWhite = 15;
// How far beyond the target a coordinate may stand before it is brought
// nearer: far inside the 16 bits the raster takes.
constexpr int64_t kReach = 30000;

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

int16_t near16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -kReach, kReach)); }

}  // namespace

bool draw_view(const GridRef& grid, float top_value, float height, float scale,
               const SurfaceView& view, Screen& target, const std::function<bool()>& stop) {
  std::fill(target.pixels.begin(), target.pixels.end(), uint8_t{0});
  if (grid.rows < 1 || grid.columns < 1 || view.screen_width < 1 || view.screen_height < 1 ||
      target.width < 1 || target.height < 1)
    return true;
  const WideLayout layout =
      lay_out_wide(view.screen_width - 1, view.screen_height - 1, grid.rows, grid.columns, scale);
  const int64_t shift = layout.shift, stepx = layout.stepx, stepy = layout.stepy;
  if (shift < 0 || stepx < 0 || stepy < 0)
    return true;  // no view is asked of a picture drawn backwards
  const int64_t width = target.width, rows_high = target.height;
  const int64_t top_lift = static_cast<int64_t>(static_cast<double>(top_value * height) * static_cast<double>(shift));
  const int64_t left = shift / 2;

  // The rows whose baseline is not above the target and whose highest
  // point is not below it.
  int64_t first = 0, last = grid.rows - 1;
  if (stepy > 0) {
    first = std::max<int64_t>(first, ceil_div(view.top - shift, stepy));
    last = std::min<int64_t>(last, floor_div(rows_high - 1 + top_lift + view.top - shift, stepy));
  }

  FillStyle style{};
  style.fill_colour = kWhite;
  style.back_colour = 0;
  const Viewport clip{0, 0, target.width - 1, target.height - 1};
  StackedRows held;
  std::vector<int16_t> points, piece;
  std::vector<float> lifted;
  try {
    points.resize(2 * (static_cast<size_t>(grid.columns) + 2));
    piece.resize(points.size());
    if (height != 1.0f)
      lifted.resize(static_cast<size_t>(grid.columns));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto draw_held = [&] {
    held.draw(target);
  };
  // One polygon, held with the rows before it where it can be.
  const auto fill = [&](size_t n, const int16_t* polygon) {
    const StackedRows::Survey survey = StackedRows::survey(n, polygon);
    if (survey.holds) {
      if (!held.joins(clip, style, kWhite, n))
        draw_held();
      if (held.push(clip, style, kWhite, n, polygon, survey))
        return;
    }
    draw_held();
    fill_polygon(target, clip, n, polygon, style, kWhite);
  };
  for (int64_t y1 = first; y1 <= last; ++y1) {
    if (stop())
      return false;
    const int64_t y2 = y1 * stepy;
    const int64_t base = shift + y2 - view.top;
    if (base < 0 || base - top_lift > rows_high - 1)
      continue;
    const int64_t across = left + y2 - view.left;
    // The columns whose segments reach the target, and one beyond on each
    // side, whose closing verticals then fall outside it.
    int64_t lo = 0, hi = grid.columns - 1;
    if (stepx > 0) {
      lo = std::clamp<int64_t>(floor_div(-1 - across, stepx), 0, grid.columns - 1);
      hi = std::clamp<int64_t>(ceil_div(width - across, stepx), 0, grid.columns - 1);
    }
    if (across + hi * stepx < 0 || across + lo * stepx > width - 1)
      continue;
    const float* values = grid.values + static_cast<size_t>(y1) * grid.columns;
    if (height != 1.0f) {
      for (int64_t c = lo; c <= hi; ++c)
        lifted[c] = values[c] * height;
      values = lifted.data();
    }
    const size_t n = static_cast<size_t>(hi - lo + 1) + 2;
    points[0] = near16(across + lo * stepx);
    points[1] = near16(base);
    bool gapped = false;
    for (int64_t c = lo; c <= hi; ++c) {
      const size_t k = 2 * static_cast<size_t>(c - lo + 1);
      points[k] = near16(across + c * stepx);
      if (values[c] != values[c]) {
        gapped = true;  // a place of no value: no vertex, the row in pieces
        points[k + 1] = near16(base);
        continue;
      }
      const int64_t lift = static_cast<int64_t>(static_cast<double>(values[c]) * static_cast<double>(shift));
      points[k + 1] = near16(base - lift);
    }
    points[2 * (n - 1)] = near16(across + hi * stepx);
    points[2 * (n - 1) + 1] = near16(base);

    if (!gapped) {
      fill(n, points.data());
      continue;
    }
    // Each run of values among the columns that reach the target is a
    // piece closed to the baseline, as the first picture draws it; a run
    // that goes on beyond them is closed where the whole row's closes, out
    // of the target.
    RowPieces pieces(values + lo, static_cast<int16_t>(hi - lo + 1), points.data(), piece.data());
    while (const size_t pn = pieces.next())
      fill(pn, piece.data());
  }
  if (stop())
    return false;
  draw_held();
  return true;
}

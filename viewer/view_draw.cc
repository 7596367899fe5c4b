#include "view_draw.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/parts.h"
#include "graphics/raster/raster.h"
#include "graphics/raster/stacked_rows.h"
#include "row_cover.h"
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

// The narrowest stripe a frame is split into.
constexpr int kNarrowest = 32;

// The target's columns x0 to x1 - 1 of the view, the rest of it left as
// it is: each row cut at the columns that reach them and one beyond each
// side, and clipped to them, so that any split of the target into such
// stripes leaves the pixels that one stripe of it all does. The rows held
// are drawn on `threads` threads (0: as many as the work calls for).
bool draw_columns(const GridRef& grid, float top_value, float height, float scale,
                  const SurfaceView& view, Screen& target, int x0, int x1, unsigned threads,
                  const std::function<bool()>& stop) {
  const WideLayout layout =
      lay_out_wide(view.screen_width - 1, view.screen_height - 1, grid.rows, grid.columns, scale);
  const int64_t shift = layout.shift, stepx = layout.stepx, stepy = layout.stepy;
  if (shift < 0 || stepx < 0 || stepy < 0)
    return true;  // no view is asked of a picture drawn backwards
  const int64_t width = x1 - x0, rows_high = target.height;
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
  const Viewport clip{x0, 0, x1 - 1, target.height - 1};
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
    held.draw(target, threads);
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
  // Row y1 where it reaches the target: its points, and where some of its
  // places hold no value, its values from its first point's column on, to
  // be drawn in pieces.
  struct Laid {
    size_t n = 0;  // 0 where it does not reach the target
    const float* gapped = nullptr;
  };
  const auto lay_out = [&](int64_t y1) -> Laid {
    const int64_t y2 = y1 * stepy;
    const int64_t base = shift + y2 - view.top;
    if (base < 0 || base - top_lift > rows_high - 1)
      return {};
    const int64_t across = left + y2 - view.left - x0;
    // The columns whose segments reach the target, and one beyond on each
    // side, whose closing verticals then fall outside it.
    int64_t lo = 0, hi = grid.columns - 1;
    if (stepx > 0) {
      lo = std::clamp<int64_t>(floor_div(-1 - across, stepx), 0, grid.columns - 1);
      hi = std::clamp<int64_t>(ceil_div(width - across, stepx), 0, grid.columns - 1);
    }
    if (across + hi * stepx < 0 || across + lo * stepx > width - 1)
      return {};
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
    return {n, gapped ? values + lo : nullptr};
  };
  // Each run of values among the columns that reach the target is a piece
  // closed to the baseline, as the first picture draws it; a run that goes
  // on beyond them is closed where the whole row's closes, out of the
  // target. `each` is given every piece of the row just laid out, which is
  // its whole polygon where it has no gaps.
  const auto each_piece = [&](const Laid& row, auto&& each) {
    if (!row.gapped) {
      each(row.n, static_cast<const int16_t*>(points.data()));
      return;
    }
    RowPieces pieces(row.gapped, static_cast<int16_t>(row.n - 2), points.data(), piece.data());
    while (const size_t pn = pieces.next())
      each(pn, static_cast<const int16_t*>(piece.data()));
  };
  // The rows that nearer rows hide whole, looked at from the nearest: left
  // out, which changes no pixel. A row in pieces paints what its pieces
  // paint alone, so each piece is looked at and covers in turn; the row is
  // seen where any of them is (a piece behind an earlier one of its own
  // row is then drawn with it, and until one is seen none has covered
  // anything).
  std::vector<char> seen;
  try {
    seen.assign(static_cast<size_t>(std::max<int64_t>(last - first + 1, 0)), 0);
    RowCover cover(static_cast<int>(width), static_cast<int>(rows_high));
    for (int64_t y1 = last; y1 >= first; --y1) {
      if (stop())
        return false;
      const Laid row = lay_out(y1);
      if (row.n == 0)
        continue;
      bool sees = false;
      each_piece(row, [&](size_t n, const int16_t* polygon) {
        sees = cover.sees(n, polygon) || sees;
      });
      seen[static_cast<size_t>(y1 - first)] = sees;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int64_t y1 = first; y1 <= last; ++y1) {
    if (stop())
      return false;
    if (!seen[static_cast<size_t>(y1 - first)])
      continue;
    each_piece(lay_out(y1), fill);
  }
  if (stop())
    return false;
  draw_held();
  return true;
}

}  // namespace

bool draw_view(const GridRef& grid, float top_value, float height, float scale,
               const SurfaceView& view, Screen& target, const std::function<bool()>& stop,
               unsigned stripes) {
  std::fill(target.pixels.begin(), target.pixels.end(), uint8_t{0});
  if (grid.rows < 1 || grid.columns < 1 || view.screen_width < 1 || view.screen_height < 1 ||
      target.width < 1 || target.height < 1)
    return true;
  // Columns of a view are independent: each stripe of the target is laid
  // out and drawn through rows of its own on a thread of its own. A
  // stripe's points stand where the target's stood, less its left edge;
  // only where no column's point left or right of the target is brought
  // nearer to it are they the same points, so columns so far apart that
  // they might be are drawn in one stripe.
  const int64_t stepx =
      lay_out_wide(view.screen_width - 1, view.screen_height - 1, grid.rows, grid.columns, scale)
          .stepx;
  if (stripes <= 1 || stepx + target.width + 1 >= kReach)
    return draw_columns(grid, top_value, height, scale, view, target, 0, target.width, 0, stop);
  const unsigned parts = std::clamp<unsigned>(static_cast<unsigned>(target.width / kNarrowest),
                                              1, stripes);
  std::vector<char> drawn(parts, 0);
  run_in_parts(parts, [&](unsigned part) {
    const int x0 = static_cast<int>(int64_t{target.width} * part / parts);
    const int x1 = static_cast<int>(int64_t{target.width} * (part + 1) / parts);
    drawn[part] = draw_columns(grid, top_value, height, scale, view, target, x0, x1, 1, stop);
  });
  return std::all_of(drawn.begin(), drawn.end(), [](char d) { return d != 0; });
}

#include "outline_mask.h"

#include <algorithm>

#include "graphics/raster/raster.h"
#include "graphics/raster/stacked_rows.h"

Screen outline_mask(const DrawingRecord& record, int width, int height) {
  Screen mask{width, height,
              std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  // Interiors and clears leave 0, outlines 1: one style for every fill, so
  // that consecutive rows stay together as the screen's did.
  const FillStyle blank{{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0};
  constexpr uint8_t kOutline = 1;
  StackedRows held;
  for (const DrawnStep& step : record.steps()) {
    const Viewport& v = step.viewport;
    if (step.kind == DrawnStep::Kind::kClear) {
      held.draw(mask);
      for (int y = std::max(v.top, 0); y <= std::min(v.bottom, height - 1); ++y) {
        auto row = mask.pixels.begin() + static_cast<ptrdiff_t>(y) * width;
        if (v.left <= v.right)
          std::fill(row + std::max(v.left, 0), row + std::min(v.right, width - 1) + 1, 0);
      }
      continue;
    }
    const int16_t* const points = record.points(step).data();
    const StackedRows::Survey survey = StackedRows::survey(step.n, points);
    if (survey.holds) {
      if (!held.joins(v, blank, kOutline, step.n))
        held.draw(mask);
      if (held.push(v, blank, kOutline, step.n, points, survey))
        continue;
    }
    held.draw(mask);
    fill_polygon(mask, v, step.n, points, blank, kOutline);
  }
  held.draw(mask);
  return mask;
}

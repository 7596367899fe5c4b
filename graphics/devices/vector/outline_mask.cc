#include "outline_mask.h"

#include <algorithm>
#include <optional>

#include "base/cores.h"
#include "base/parts.h"
#include "graphics/raster/raster.h"
#include "graphics/raster/stacked_rows.h"
#include "graphics/screen_memory.h"

Screen outline_mask(const DrawingRecord& record, int width, int height) {
  // Taken as a screen's memory is, its pages first touched on several
  // threads.
  Screen mask{width, height,
              new_screen_pixels(static_cast<size_t>(width) * static_cast<size_t>(height))};
  // Interiors and clears leave 0, outlines 1: one style for every fill, so
  // that consecutive rows stay together as the screen's did.
  const FillStyle blank{{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0};
  constexpr uint8_t kOutline = 1;
  StackedRows held;
  // Whether every pixel is 0 still, as a clear of the whole page leaves it:
  // a clear then changes nothing, and the rows held need write only their
  // outlines, every other pixel they take being 0 already.
  // Such rows are drawn front to back in bands however few they are: the
  // raster fills a low stack whole, one row after another, where painting
  // every pixel of it would cost less than the bands, and here the bands
  // paint only the outlines. A thread for every 64 Ki pixels of the page.
  bool clean = true;
  const unsigned bands_threads = static_cast<unsigned>(std::clamp<size_t>(
      static_cast<size_t>(width) * static_cast<size_t>(height) >> 16, 1, usable_cores()));
  const auto draw_held = [&] {
    if (held.empty()) return;
    held.draw(mask, clean ? bands_threads : 0, clean ? std::optional<uint8_t>(0) : std::nullopt);
    clean = false;
  };
  for (const DrawnStep& step : record.steps()) {
    const Viewport& v = step.viewport;
    if (step.kind == DrawnStep::Kind::kClear) {
      draw_held();
      if (!clean) {
        for (int y = std::max(v.top, 0); y <= std::min(v.bottom, height - 1); ++y) {
          auto row = mask.pixels.begin() + static_cast<ptrdiff_t>(y) * width;
          if (v.left <= v.right)
            std::fill(row + std::max(v.left, 0), row + std::min(v.right, width - 1) + 1, 0);
        }
        clean = v.left <= 0 && v.top <= 0 && v.right >= width - 1 && v.bottom >= height - 1;
      }
      continue;
    }
    const int16_t* const points = record.points(step).data();
    const StackedRows::Survey survey = StackedRows::survey(step.n, points);
    if (survey.holds) {
      if (!held.joins(v, blank, kOutline, step.n))
        draw_held();
      if (held.push(v, blank, kOutline, step.n, points, survey))
        continue;
    }
    draw_held();
    fill_polygon(mask, v, step.n, points, blank, kOutline);
    clean = false;
  }
  draw_held();
  return mask;
}

namespace {

// The one colour every fill of the record is outlined in, where no other
// colour the steps leave on a screen can be it; nullopt otherwise.
std::optional<uint8_t> outline_colour_apart(const DrawingRecord& record) {
  std::optional<uint8_t> outline;
  bool other[256] = {};
  other[0] = true;  // a pixel nothing was drawn on
  for (const DrawnStep& step : record.steps()) {
    if (step.kind == DrawnStep::Kind::kClear) {
      other[step.colour] = true;
      continue;
    }
    if (outline && *outline != step.colour) return std::nullopt;
    outline = step.colour;
    // The interior's colours, as the raster paints them.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) other[step.style.colour_at(x, y)] = true;
  }
  if (!outline || other[*outline]) return std::nullopt;
  return outline;
}

// Rows a band of the page takes on at the least before it is a thread's.
constexpr int kRowsABand = 256;

}  // namespace

std::optional<Screen> outline_mask_of(const DrawingRecord& record, const Screen& screen) {
  const std::optional<uint8_t> outline = outline_colour_apart(record);
  if (!outline) return std::nullopt;
  const size_t width = static_cast<size_t>(std::max(screen.width, 0));
  const int height = std::max(screen.height, 0);
  Screen mask{screen.width, screen.height,
              new_screen_pixels(width * static_cast<size_t>(height))};
  const unsigned bands =
      static_cast<unsigned>(std::clamp<int>(height / kRowsABand, 1, static_cast<int>(usable_cores())));
  const uint8_t colour = *outline;
  run_in_parts(bands, [&](unsigned band) {
    const size_t from = width * static_cast<size_t>(int64_t{height} * band / bands);
    const size_t to = width * static_cast<size_t>(int64_t{height} * (band + 1) / bands);
    const uint8_t* in = screen.pixels.data();
    uint8_t* out = mask.pixels.data();
    for (size_t p = from; p < to; ++p) out[p] = in[p] == colour ? 1 : 0;
  });
  return mask;
}

// The SVG device's stages at the close, on the record of a grid's picture
// as the viewer draws it (a clear, then every row's profile front to back
// at scale 1), on the screen zelto gives the grid: the outline mask, the
// dense area taken from it, the visible outlines walked over what is left,
// and the whole drawing written as SVG text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/devices/vector/dense_area.h"
#include "graphics/devices/vector/drawing_record.h"
#include "graphics/devices/vector/outline_mask.h"
#include "graphics/devices/vector/svg_canvas.h"
#include "graphics/devices/vector/vector_draw.h"
#include "graphics/devices/vector/visible_outline.h"
#include "grid_lines.h"
#include "viewer/read/normalise.h"
#include "viewer/row_layout.h"

namespace {

constexpr FillStyle kBack = {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};

struct Page {
  int width, height;
  DrawingRecord record;
};

// make_grid's values for `columns` x `rows`, stored as the viewer stores them.
std::vector<float> store_of(int columns, int rows) {
  const float step_x = kRippleSpan / static_cast<float>(columns - 1);
  const float step_y = kRippleSpan / static_cast<float>(rows - 1);
  std::vector<float> store;
  store.reserve(static_cast<size_t>(columns) * rows);
  float y = 0;
  for (int r = 0; r < rows; ++r, y += step_y) {
    float x = 0;
    for (int c = 0; c < columns; ++c, x += step_x) store.push_back(ripple_value(x, y));
  }
  const auto [lo, hi] = std::minmax_element(store.begin(), store.end());
  normalise(store.data(), store.size(), *lo, *hi);
  return store;
}

// The grid's record on a screen of width x height.
const Page& page_of(int columns, int rows, int width, int height) {
  static std::vector<std::unique_ptr<Page>> pages;
  for (const auto& p : pages)
    if (p->width == width && p->height == height) return *p;
  auto page = std::make_unique<Page>(Page{width, height, {}});
  const std::vector<float> store = store_of(columns, rows);
  const SurfaceLayout layout =
      lay_out_surface(static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1),
                      static_cast<int16_t>(rows), static_cast<int16_t>(columns), 1.0f);
  const Viewport whole{0, 0, width - 1, height - 1};
  std::vector<int16_t> points(2 * (static_cast<size_t>(columns) + 2));
  page->record.clear(whole, 0);
  for (int16_t y1 = 0; y1 < rows; ++y1) {
    lay_out_row(layout, y1, store.data() + static_cast<size_t>(y1) * columns,
                static_cast<int16_t>(columns), points.data());
    page->record.fill(whole, static_cast<size_t>(columns) + 2, points.data(), kBack, 15);
  }
  pages.push_back(std::move(page));
  return *pages.back();
}

// range(0) x range(1) values on range(2) x range(3) pixels.
const Page& page_for(const benchmark::State& state) {
  return page_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                 static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
}

void BM_OutlineMask(benchmark::State& state) {
  const Page& p = page_for(state);
  for (auto _ : state) {
    Screen mask = outline_mask(p.record, p.width, p.height);
    benchmark::DoNotOptimize(mask.pixels.data());
  }
}

void BM_DenseArea(benchmark::State& state) {
  const Page& p = page_for(state);
  const Screen mask = outline_mask(p.record, p.width, p.height);
  for (auto _ : state) {
    state.PauseTiming();
    Screen taken = mask;
    state.ResumeTiming();
    const Polylines loops = take_dense_area(taken, 0.5);
    benchmark::DoNotOptimize(loops.xy.data());
  }
}

void BM_VisibleOutlines(benchmark::State& state) {
  const Page& p = page_for(state);
  Screen mask = outline_mask(p.record, p.width, p.height);
  take_dense_area(mask, 0.5);
  for (auto _ : state) {
    state.PauseTiming();
    Screen left = mask;
    state.ResumeTiming();
    const std::vector<Polylines> lines = visible_outlines(p.record, left);
    benchmark::DoNotOptimize(lines.data());
  }
}

// All of the close's work but writing the file: range(4) 1 for --lines.
void BM_SvgText(benchmark::State& state) {
  const Page& p = page_for(state);
  for (auto _ : state) {
    std::string text;
    SvgCanvas canvas(text, p.width, p.height);
    draw_record(canvas, p.record, p.width, p.height, {state.range(4) != 0});
    canvas.finish();
    benchmark::DoNotOptimize(text.data());
  }
}

// make_grid's 403 x 344, 1000 x 1000 and 3000 x 3000 grids on the screens
// zelto gives them.
void pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"columns", "rows", "width", "height"})
      ->Args({403, 344, 920, 690})
      ->Args({1000, 1000, 2668, 2001})
      ->Args({3000, 3000, 8004, 6003})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

BENCHMARK(BM_OutlineMask)->Apply(pages);
BENCHMARK(BM_DenseArea)->Apply(pages);
BENCHMARK(BM_VisibleOutlines)->Apply(pages);
BENCHMARK(BM_SvgText)
    ->ArgNames({"columns", "rows", "width", "height", "lines"})
    ->Args({403, 344, 920, 690, 0})
    ->Args({1000, 1000, 2668, 2001, 0})
    ->Args({3000, 3000, 8004, 6003, 0})
    ->Args({1000, 1000, 2668, 2001, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

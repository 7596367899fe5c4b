#include "vector_draw.h"

#include <algorithm>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "base/cores.h"
#include "base/parts.h"
#include "dense_area.h"
#include "outline_mask.h"
#include "polyline_join.h"
#include "polyline_simplify.h"
#include "visible_outline.h"

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 15;

bool holds(const Viewport& outer, const Viewport& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

bool same_viewport(const Viewport& a, const Viewport& b) { return holds(a, b) && holds(b, a); }

// A dense area's edge may stand this far from the middles of its pixels'
// edges: its uneven staircases become slopes; rendered at 1:1 a pixel
// about half in goes either way, and more than this gains little.
constexpr double kAreaTolerance = 0.5;

// The outline colour of every fill of the record, where they share one.
std::optional<uint8_t> outline_colour(const DrawingRecord& record) {
  std::optional<uint8_t> colour;
  for (const DrawnStep& step : record.steps()) {
    if (step.kind != DrawnStep::Kind::kFill) continue;
    if (colour && *colour != step.colour) return std::nullopt;
    colour = step.colour;
  }
  return colour;
}

// Points a thread copies at the least in putting outlines together.
constexpr size_t kPointsCopiedAPart = size_t{1} << 16;

// The polylines of `parts`, one after another, copied into place by
// several threads.
Polylines put_together(std::span<const Polylines* const> parts) {
  std::vector<size_t> point_at(parts.size() + 1, 0), line_at(parts.size() + 1, 0);
  for (size_t k = 0; k < parts.size(); ++k) {
    point_at[k + 1] = point_at[k] + parts[k]->points();
    line_at[k + 1] = line_at[k] + parts[k]->size();
  }
  Polylines all;
  all.xy.resize(2 * point_at.back());
  all.ends.resize(line_at.back());
  const unsigned threads = static_cast<unsigned>(std::clamp<size_t>(
      point_at.back() / kPointsCopiedAPart, 1, std::min<size_t>(usable_cores(), parts.size())));
  run_in_parts(threads, [&](unsigned part) {
    for (size_t k = parts.size() * part / threads; k < parts.size() * (part + 1) / threads; ++k) {
      const Polylines& lines = *parts[k];
      std::copy(lines.xy.begin(), lines.xy.end(),
                all.xy.begin() + static_cast<ptrdiff_t>(2 * point_at[k]));
      const uint32_t base = static_cast<uint32_t>(point_at[k]);
      std::transform(lines.ends.begin(), lines.ends.end(),
                     all.ends.begin() + static_cast<ptrdiff_t>(line_at[k]),
                     [base](uint32_t end) { return base + end; });
    }
  });
  return all;
}

// The visible outlines of consecutive fills of one colour within one
// viewport, with nothing painted between them, stroked together: their
// pieces joined where they carry one another on, simplified within half a
// pixel, and written as paths of a bounded number of points each.
class Strokes {
 public:
  Strokes(VectorCanvas& canvas, const DrawOptions& options)
      : canvas_(canvas), reach_(options.lines ? -1.0f : kJoinReach) {}

  void add(const Polylines& lines, const Viewport& viewport, uint8_t colour) {
    if (lines.size() == 0)
      return;
    if (open_ && (colour != colour_ || !same_viewport(viewport, viewport_)))
      flush();
    if (!open_) {
      open_ = true;
      viewport_ = viewport;
      colour_ = colour;
    }
    gathered_.push_back(&lines);
  }

  void flush() {
    if (!open_)
      return;
    open_ = false;
    // One fill's outline is joined as it is; several are put together.
    Polylines together;
    if (gathered_.size() > 1)
      together = put_together(gathered_);
    const Polylines joined_lines = joined(gathered_.size() > 1 ? together : *gathered_[0], reach_);
    gathered_.clear();
    const Polylines lines = simplified(joined_lines, kTolerance);
    canvas_.stroke(viewport_, colour_, lines);
  }

 private:
  // Within half a pixel the line covers the same pixels rendered at 1:1,
  // nearly: where outlines lie a pixel apart with a pixel between them, a
  // line moved by half of one spills into the gap, and a little less keeps
  // most such pixels clear.
  static constexpr double kTolerance = 0.4;
  // Pieces whose ends lie in neighbouring pixels: the join covers no pixel
  // that either end does not show already. Only where an outline may be
  // stroked twice over so short a stretch: not for lines alone, where each
  // is stroked once.
  static constexpr float kJoinReach = 1.0f;

  VectorCanvas& canvas_;
  const float reach_;
  bool open_ = false;
  Viewport viewport_;
  uint8_t colour_ = 0;
  std::vector<const Polylines*> gathered_;  // the outlines added, the caller's
};

// Where the page is known to be of one colour, but for the visible outlines
// drawn on it: a clear's viewport, until an interior is painted.
struct PlainPage {
  bool known = false;
  Viewport viewport;
  uint8_t colour = 0;
};

// What the drawing paints, kept in its order to be painted later.
class KeptCanvas : public VectorCanvas {
 public:
  void paint(const Viewport& area, uint8_t colour) override {
    kept_.push_back({Kind::kPaint, area, colour, nullptr, {}, {}, {}});
  }
  void fill(const DrawnStep& step, std::span<const int16_t> points,
            std::span<const float> offsets) override {
    kept_.push_back({Kind::kFill, {}, 0, &step, points, offsets, {}});
  }
  void stroke(const Viewport& clip, uint8_t colour, const Polylines& lines) override {
    kept_.push_back({Kind::kStroke, clip, colour, nullptr, {}, {}, lines});
  }
  void fill_area(uint8_t colour, const Polylines& loops) override {
    kept_.push_back({Kind::kArea, {}, colour, nullptr, {}, {}, loops});
  }

  // All of it onto `canvas`, in the order it came.
  void paint_onto(VectorCanvas& canvas) const {
    for (const Kept& k : kept_) {
      switch (k.kind) {
        case Kind::kPaint: canvas.paint(k.viewport, k.colour); break;
        case Kind::kFill: canvas.fill(*k.step, k.points, k.offsets); break;
        case Kind::kStroke: canvas.stroke(k.viewport, k.colour, k.lines); break;
        case Kind::kArea: canvas.fill_area(k.colour, k.lines); break;
      }
    }
  }

 private:
  enum class Kind : uint8_t { kPaint, kFill, kStroke, kArea };
  struct Kept {
    Kind kind;
    Viewport viewport;
    uint8_t colour;
    const DrawnStep* step;  // the record's, which outlives this
    std::span<const int16_t> points;
    std::span<const float> offsets;
    Polylines lines;
  };
  std::vector<Kept> kept_;
};

// The record's steps onto the canvas, given their visible outlines, all
// but the dense area.
void draw_steps(VectorCanvas& canvas, const DrawingRecord& record,
                const std::vector<Polylines>& outlines, int width, int height,
                const DrawOptions& options) {
  const Viewport page{0, 0, width - 1, height - 1};
  if (options.lines)
    canvas.paint(page, kWhite);
  Strokes strokes(canvas, options);
  PlainPage plain;
  const std::span<const DrawnStep> steps = record.steps();
  for (size_t s = 0; s < steps.size(); ++s) {
    const DrawnStep& step = steps[s];
    if (step.kind == DrawnStep::Kind::kClear) {
      plain = {true, step.viewport, step.colour};
      if (options.lines)
        continue;
      strokes.flush();
      canvas.paint(step.viewport, step.colour);
      continue;
    }
    // An interior of the page's own colour shows nothing once the outlines
    // it hides are left out, as zelto's rows, filled with the back colour.
    const std::optional<uint8_t> solid = solid_fill_colour(step.style);
    const bool unseen = plain.known && solid && *solid == plain.colour &&
                        holds(plain.viewport, step.viewport);
    if (!unseen && !options.lines) {
      strokes.flush();
      canvas.fill(step, record.points(step), record.offsets(step));
      plain.known = false;
    }
    if (s < outlines.size())
      strokes.add(outlines[s], step.viewport, options.lines ? kBlack : step.colour);
  }
  strokes.flush();
}

}  // namespace

std::optional<uint8_t> solid_fill_colour(const FillStyle& style) {
  const auto all = [&](uint8_t bits) {
    return std::all_of(std::begin(style.pattern), std::end(style.pattern),
                       [&](uint8_t row) { return row == bits; });
  };
  if (all(0xFF))
    return style.fill_colour;
  if (all(0x00))
    return style.back_colour;
  return std::nullopt;
}

void draw_record(VectorCanvas& canvas, const DrawingRecord& record, int width, int height,
                 const DrawOptions& options) {
  // Where outlines lie a pixel apart they fill the area between them: it is
  // filled as one shape, and only the outlines beyond it are stroked. Not
  // for lines alone, each drawn once as a stroke; and only where every
  // outline is of one colour, which the mask, of outlines alone, can tell.
  const std::optional<uint8_t> colour = outline_colour(record);
  const bool areas = colour && !options.lines;
  KeptCanvas kept;
  Polylines dense;
  {
    std::optional<Screen> drawn;
    if (options.screen && options.screen->width == width && options.screen->height == height)
      drawn = outline_mask_of(record, *options.screen);
    Screen mask = drawn ? std::move(*drawn) : outline_mask(record, width, height);
    drawn.reset();
    std::optional<DenseArea> area;
    if (areas)
      area.emplace(mask);
    // The area's loops are traced, and told to the canvas, on a thread of
    // their own while the outlines are walked over what the area leaves of
    // the mask and made strokes, which neither needs the other for; all is
    // painted once both are done, so that a shortage of memory paints
    // nothing. That thread is started for it, not the pool's, so that the
    // walk and the strokes have the pool's threads (and the heaps they
    // have already) to themselves rather than start threads of their own
    // at every step; with no thread to be had, the loops are traced after.
    bool short_of_memory[2] = {false, false};
    const auto trace = [&](unsigned) {
      try {
        dense = area->trace(kAreaTolerance);
        canvas.area_known(*colour, dense);
      } catch (const std::bad_alloc&) {
        short_of_memory[1] = true;
      }
    };
    std::vector<std::thread> tracer;
    const unsigned tracing = areas ? start_threads(tracer, 1, trace) : 0;
    try {
      const std::vector<Polylines> outlines = visible_outlines(record, mask);
      std::vector<uint8_t>().swap(mask.pixels);  // done with
      draw_steps(kept, record, outlines, width, height, options);
    } catch (const std::bad_alloc&) {
      short_of_memory[0] = true;
    }
    if (areas && tracing == 0)
      trace(0);
    for (std::thread& t : tracer) t.join();
    if (short_of_memory[0] || short_of_memory[1])
      throw std::bad_alloc();
  }
  kept.paint_onto(canvas);
  // What shows of the dense area is what the mask says shows now, at the
  // end: it is painted over everything.
  if (colour)
    canvas.fill_area(*colour, dense);
}

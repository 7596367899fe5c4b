#include "vector_draw.h"

#include <algorithm>

#include "outline_mask.h"
#include "polyline_join.h"
#include "polyline_simplify.h"
#include "visible_outline.h"

namespace {

constexpr double kPixelCentre = 0.5;

void set_colour(cairo_t* cr, uint8_t number) {
  const uint32_t rgb = kPalette[number & 15];
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// The fill pattern as a source repeating over the whole surface: pattern
// pixel (X & 7, Y & 7) for screen pixel (X, Y), never smoothed.
cairo_pattern_t* pattern_source(const FillStyle& style) {
  cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_surface_flush(cell);
  unsigned char* data = cairo_image_surface_get_data(cell);
  const int stride = cairo_image_surface_get_stride(cell);
  if (data) {
    for (int y = 0; y < 8; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < 8; ++x) row[x] = kPalette[style.colour_at(x, y) & 15];
    }
  }
  cairo_surface_mark_dirty(cell);
  cairo_pattern_t* source = cairo_pattern_create_for_surface(cell);
  cairo_surface_destroy(cell);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
  return source;
}

// The sources of patterned fills, made once for a run of fills in the same
// style, as a run of row profiles has it.
class PatternCache {
 public:
  ~PatternCache() {
    if (source_)
      cairo_pattern_destroy(source_);
  }
  cairo_pattern_t* get(const FillStyle& style) {
    if (!source_ || style != style_) {
      if (source_)
        cairo_pattern_destroy(source_);
      source_ = pattern_source(style);
      style_ = style;
    }
    return source_;
  }

 private:
  cairo_pattern_t* source_ = nullptr;
  FillStyle style_{};
};

// Clips to the viewport, unless it holds the whole surface anyway, so that
// the usual whole-screen viewport adds no clip to the file.
void clip_to(cairo_t* cr, const Viewport& v, int width, int height) {
  if (v.left <= 0 && v.top <= 0 && v.right >= width - 1 && v.bottom >= height - 1)
    return;
  cairo_rectangle(cr, v.left, v.top, std::max(0, v.right - v.left + 1),
                  std::max(0, v.bottom - v.top + 1));
  cairo_clip(cr);
}

// The path of a polygon, its points relative to the viewport's top left.
// An interior that must be painted is painted whole: later ones paint over
// it in their turn, as on the screen.
void trace_polygon(cairo_t* cr, const DrawnStep& step, std::span<const int16_t> points) {
  const double ox = step.viewport.left + kPixelCentre;
  const double oy = step.viewport.top + kPixelCentre;
  cairo_move_to(cr, ox + points[0], oy + points[1]);
  for (size_t i = 1; i < step.n; ++i)
    cairo_line_to(cr, ox + points[2 * i], oy + points[2 * i + 1]);
  cairo_close_path(cr);
}

void draw_fill(cairo_t* cr, const DrawnStep& step, std::span<const int16_t> points,
               PatternCache& patterns) {
  if (step.n == 0)
    return;
  trace_polygon(cr, step, points);
  if (std::optional<uint8_t> colour = solid_fill_colour(step.style))
    set_colour(cr, *colour);
  else
    cairo_set_source(cr, patterns.get(step.style));
  cairo_fill(cr);
}

bool holds(const Viewport& outer, const Viewport& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

bool same_viewport(const Viewport& a, const Viewport& b) { return holds(a, b) && holds(b, a); }

// The visible outlines of consecutive fills of one colour within one
// viewport, with nothing painted between them, stroked together: their
// pieces joined where they carry one another on, simplified within half a
// pixel, and written as paths of a bounded number of points each.
class Strokes {
 public:
  Strokes(cairo_t* cr, int width, int height, const DrawOptions& options)
      : cr_(cr), width_(width), height_(height), reach_(options.lines ? -1.0f : kJoinReach) {}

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
    const uint32_t base = static_cast<uint32_t>(gathered_.points());
    gathered_.xy.insert(gathered_.xy.end(), lines.xy.begin(), lines.xy.end());
    for (uint32_t end : lines.ends) gathered_.ends.push_back(base + end);
  }

  void flush() {
    if (!open_)
      return;
    open_ = false;
    const Polylines lines = simplified(joined(gathered_, reach_), kTolerance);
    gathered_.xy.clear();
    gathered_.ends.clear();
    cairo_save(cr_);
    clip_to(cr_, viewport_, width_, height_);
    // Pixel centres at whole numbers: shorter numbers in the file.
    cairo_translate(cr_, kPixelCentre, kPixelCentre);
    set_colour(cr_, colour_);
    size_t in_path = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
      const float* p = lines.xy.data() + 2 * lines.begin_of(line);
      const float* const end = lines.xy.data() + 2 * lines.ends[line];
      in_path += static_cast<size_t>(end - p) / 2;
      cairo_move_to(cr_, p[0], p[1]);
      for (p += 2; p < end; p += 2)
        cairo_line_to(cr_, p[0], p[1]);
      // Renderers take much longer over one path of everything.
      if (in_path >= kPathPoints) {
        cairo_stroke(cr_);
        in_path = 0;
      }
    }
    if (in_path > 0)
      cairo_stroke(cr_);
    cairo_restore(cr_);
  }

 private:
  // Within half a pixel the line covers the same pixels rendered at 1:1.
  static constexpr double kTolerance = 0.5;
  // Pieces whose ends lie in neighbouring pixels: the join covers no pixel
  // that either end does not show already. Only where an outline may be
  // stroked twice over so short a stretch: not for lines alone, where each
  // is stroked once.
  static constexpr float kJoinReach = 1.0f;
  static constexpr size_t kPathPoints = 2000;

  cairo_t* const cr_;
  const int width_, height_;
  const float reach_;
  bool open_ = false;
  Viewport viewport_;
  uint8_t colour_ = 0;
  Polylines gathered_;
};

// Where the page is known to be of one colour, but for the visible outlines
// drawn on it: a clear's viewport, until an interior is painted.
struct PlainPage {
  bool known = false;
  Viewport viewport;
  uint8_t colour = 0;
};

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

void draw_record(cairo_t* cr, const DrawingRecord& record, int width, int height,
                 const DrawOptions& options) {
  std::vector<Polylines> outlines;
  {
    Screen mask = outline_mask(record, width, height);
    outlines = visible_outlines(record, mask);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr, 1.0);
  // A point, or a line there and back, still shows as the raster's pixels.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (options.lines) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  PatternCache patterns;
  Strokes strokes(cr, width, height, options);
  PlainPage plain;
  const std::span<const DrawnStep> steps = record.steps();
  for (size_t s = 0; s < steps.size(); ++s) {
    const DrawnStep& step = steps[s];
    if (step.kind == DrawnStep::Kind::kClear) {
      plain = {true, step.viewport, step.colour};
      if (options.lines)
        continue;
      strokes.flush();
      cairo_save(cr);
      clip_to(cr, step.viewport, width, height);
      set_colour(cr, step.colour);
      cairo_paint(cr);
      cairo_restore(cr);
      continue;
    }
    // An interior of the page's own colour shows nothing once the outlines
    // it hides are left out, as zelto's rows, filled with the back colour.
    const std::optional<uint8_t> solid = solid_fill_colour(step.style);
    const bool unseen = plain.known && solid && *solid == plain.colour &&
                        holds(plain.viewport, step.viewport);
    if (!unseen && !options.lines) {
      strokes.flush();
      cairo_save(cr);
      clip_to(cr, step.viewport, width, height);
      draw_fill(cr, step, record.points(step), patterns);
      cairo_restore(cr);
      plain.known = false;
    }
    if (s < outlines.size())
      strokes.add(outlines[s], step.viewport, options.lines ? 0 : step.colour);
  }
  strokes.flush();
}

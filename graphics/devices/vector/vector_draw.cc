#include "vector_draw.h"

#include <algorithm>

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
//
// A polygon is traced whole, also where later ones will hide it: they paint
// over it in their turn, as on the screen, so the file shows what the screen
// shows. This is the place where a row profile whose hidden runs of columns
// are known could be traced as the runs that show alone.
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
  cairo_fill_preserve(cr);
  set_colour(cr, step.colour);
  cairo_stroke(cr);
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

void draw_record(cairo_t* cr, const DrawingRecord& record, int width, int height) {
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr, 1.0);
  // A point, or a line there and back, still shows as the raster's pixels.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  PatternCache patterns;
  for (const DrawnStep& step : record.steps()) {
    cairo_save(cr);
    clip_to(cr, step.viewport, width, height);
    if (step.kind == DrawnStep::Kind::kClear) {
      set_colour(cr, step.colour);
      cairo_paint(cr);
    } else {
      draw_fill(cr, step, record.points(step), patterns);
    }
    cairo_restore(cr);
  }
}

/*
 * Turns drawing steps into cairo paths on a context the caller owns. The constructor sets the fill
 * rule and line style that all later calls rely on. Painting, filling and stroking each save the
 * context, clip to a viewport, draw and restore, so a clip or shift never reaches the next call;
 * filling an area does without these. Patterned fills share one cached source.
 */
#include "cairo_canvas.h"

#include <algorithm>
#include <optional>

#include "vector_draw.h"

namespace {

// Cairo's whole numbers are pixel edges, so the middle of pixel 3 lies at 3.5.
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
  // Cairo must be told that the pixels were written behind its back; the pattern then holds its
  // own reference to the surface, so ours can go.
  cairo_surface_mark_dirty(cell);
  cairo_pattern_t* source = cairo_pattern_create_for_surface(cell);
  cairo_surface_destroy(cell);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
  return source;
}

}  // namespace

CairoCanvas::CairoCanvas(cairo_t* cr, int width, int height)
    : cr_(cr), width_(width), height_(height) {
  // With even-odd, a loop inside another cuts a hole whichever way it runs.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr, 1.0);
  // A point, or a line there and back, still shows as the raster's pixels.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

CairoCanvas::~CairoCanvas() {
  if (pattern_)
    cairo_pattern_destroy(pattern_);
}

// Clips to the viewport, unless it holds the whole surface anyway, so that
// the usual whole-screen viewport adds no clip to the file.
void CairoCanvas::clip_to(const Viewport& v) {
  if (holds_page(v, width_, height_))
    return;
  // Right and bottom are inclusive, so 0 to 639 is 640 wide; a viewport turned inside out gives an
  // empty clip, and nothing shows.
  cairo_rectangle(cr_, v.left, v.top, std::max(0, v.right - v.left + 1),
                  std::max(0, v.bottom - v.top + 1));
  cairo_clip(cr_);
}

// The canvas keeps ownership of what it returns; a context using it as source holds its own
// reference, so replacing it later is harmless.
cairo_pattern_t* CairoCanvas::pattern(const FillStyle& style) {
  if (!pattern_ || style != pattern_style_) {
    if (pattern_)
      cairo_pattern_destroy(pattern_);
    pattern_ = pattern_source(style);
    pattern_style_ = style;
  }
  return pattern_;
}

void CairoCanvas::paint(const Viewport& area, uint8_t colour) {
  cairo_save(cr_);
  clip_to(area);
  set_colour(cr_, colour);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void CairoCanvas::fill(const DrawnStep& step, std::span<const int16_t> points,
                       std::span<const float> offsets) {
  if (step.n == 0)
    return;
  cairo_save(cr_);
  clip_to(step.viewport);
  // The shift is added to the points instead of translating the context, which would move the fill
  // pattern off the pixel grid too.
  const double ox = step.viewport.left + kPixelCentre;
  const double oy = step.viewport.top + kPixelCentre;
  const auto at = [&](size_t i) {
    const double point = points[i];
    return offsets.empty() ? point : point + double{offsets[i]};
  };
  cairo_move_to(cr_, ox + at(0), oy + at(1));
  for (size_t i = 1; i < step.n; ++i)
    cairo_line_to(cr_, ox + at(2 * i), oy + at(2 * i + 1));
  cairo_close_path(cr_);
  if (std::optional<uint8_t> colour = solid_fill_colour(step.style))
    set_colour(cr_, *colour);
  else
    cairo_set_source(cr_, pattern(step.style));
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CairoCanvas::stroke(const Viewport& clip, uint8_t colour, const Polylines& lines) {
  cairo_save(cr_);
  clip_to(clip);
  // Pixel centres at whole numbers: shorter numbers in the file.
  cairo_translate(cr_, kPixelCentre, kPixelCentre);
  set_colour(cr_, colour);
  size_t in_path = 0;
  for (size_t line = 0; line < lines.size(); ++line) {
    // The first point is read unchecked, so every line needs at least one.
    const float* p = lines.xy.data() + 2 * lines.begin_of(line);
    const float* const end = lines.xy.data() + 2 * lines.ends[line];
    in_path += static_cast<size_t>(end - p) / 2;
    cairo_move_to(cr_, p[0], p[1]);
    for (p += 2; p < end; p += 2)
      cairo_line_to(cr_, p[0], p[1]);
    // Paths are cut only between lines, so one may exceed the limit by its last line; stroking
    // also empties the path.
    if (in_path >= kPathPoints) {
      cairo_stroke(cr_);
      in_path = 0;
    }
  }
  if (in_path > 0)
    cairo_stroke(cr_);
  cairo_restore(cr_);
}

// Loop coordinates are used as pixel edges, with no half-pixel shift.
void CairoCanvas::fill_area(uint8_t colour, const Polylines& loops) {
  if (loops.size() == 0)
    return;
  cairo_new_path(cr_);
  for (size_t loop = 0; loop < loops.size(); ++loop) {
    const size_t from = loops.begin_of(loop), to = loops.ends[loop];
    if (to - from < 2)
      continue;
    cairo_move_to(cr_, loops.xy[2 * from], loops.xy[2 * from + 1]);
    // The last point is left out because it repeats the first and closing the path draws that
    // side: of 5 points, 1 to 3 are added here.
    for (size_t i = from + 1; i + 1 < to; ++i)
      cairo_line_to(cr_, loops.xy[2 * i], loops.xy[2 * i + 1]);
    cairo_close_path(cr_);
  }
  set_colour(cr_, colour);
  cairo_fill(cr_);
}

void draw_record(cairo_t* cr, const DrawingRecord& record, int width, int height,
                 const DrawOptions& options) {
  CairoCanvas canvas(cr, width, height);
  draw_record(canvas, record, width, height, options);
}

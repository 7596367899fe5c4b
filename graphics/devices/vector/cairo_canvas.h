// The vector drawing painted by cairo, onto any of its surfaces: the PDF
// file, and images for the tests.
#pragma once

#include <cairo.h>
#include <memory>

#include "vector_canvas.h"
#include "vector_draw.h"

class CairoCanvas : public VectorCanvas {
 public:
  CairoCanvas(cairo_t* cr, int width, int height);
  ~CairoCanvas() override;
  void paint(const Viewport& area, uint8_t colour) override;
  void fill(const DrawnStep& step, std::span<const int16_t> points,
            std::span<const float> offsets) override;
  void stroke(const Viewport& clip, uint8_t colour, const Polylines& lines) override;
  void fill_area(uint8_t colour, const Polylines& loops) override;

 private:
  void clip_to(const Viewport& v);
  cairo_pattern_t* pattern(const FillStyle& style);

  cairo_t* const cr_;
  const int width_, height_;
  // The source of patterned fills, made once for a run of fills in the
  // same style, as a run of row profiles has it.
  cairo_pattern_t* pattern_ = nullptr;
  FillStyle pattern_style_{};
};

// draw_record by cairo onto its surface; cairo's problems are left in its
// context's status.
void draw_record(cairo_t* cr, const DrawingRecord& record, int width, int height,
                 const DrawOptions& options = {});

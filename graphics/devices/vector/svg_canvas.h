// The vector drawing written as SVG text directly: a page of width x
// height pixels, its paths in path_text's short form. What cairo's SVG
// surface writes, in a third of the bytes and a fraction of the time.
#pragma once

#include <string>
#include <vector>

#include "vector_canvas.h"

class SvgCanvas : public VectorCanvas {
 public:
  // Starts the document in `out`. May throw std::bad_alloc, as every call.
  SvgCanvas(std::string& out, int width, int height);
  void paint(const Viewport& area, uint8_t colour) override;
  void fill(const DrawnStep& step, std::span<const int16_t> points,
            std::span<const float> offsets) override;
  void stroke(const Viewport& clip, uint8_t colour, const Polylines& lines) override;
  void fill_area(uint8_t colour, const Polylines& loops) override;
  // The area's path written ahead, for fill_area to append.
  void area_known(uint8_t colour, const Polylines& loops) override;
  // Ends the document.
  void finish();

 private:
  // Opens a group clipped to the viewport, unless it holds the page;
  // returns whether it did.
  bool open_clip(const Viewport& v);
  // The id of the pattern of `style`, defined on first use.
  int pattern(const FillStyle& style);

  std::string& out_;
  const int width_, height_;
  int clips_ = 0;
  std::vector<FillStyle> patterns_;
  // The path of the area told to area_known, and which it was.
  std::string area_;
  const Polylines* area_loops_ = nullptr;
  uint8_t area_colour_ = 0;
};

// The colour as SVG takes it, as rgb() of percentages.
std::string svg_colour(uint8_t number);

// The vector drawing against the raster: the same operations drawn by cairo
// onto an image of the screen's size, thresholded to the picture's colours,
// show what the raster puts on the screen, but for lines that land a pixel
// aside.
#include "vector_draw.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "graphics/testing/picture_compare.h"
#include "graphics/raster/raster.h"
#include "graphics/testing/png_read.h"
#include "cairo_canvas.h"
#include "subprocess.h"
#include "svg_canvas.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint8_t kOutline = 14;

struct Shape {
  const char* name;
  std::vector<int16_t> points;
};

const Shape kShapes[] = {
    // The viewer's shape: baseline ends, a profile above.
    {"row profile", {5, 40, 5, 30, 9, 12, 13, 25, 17, 8, 21, 33, 25, 20, 29, 40}},
    {"triangle", {4, 4, 58, 10, 20, 44}},
    // Crossing edges: its centre is outside by the even-odd rule.
    {"star", {32, 2, 44, 44, 6, 16, 58, 16, 20, 44}},
    {"beyond the edges", {-30, -10, 90, 20, 10, 70}},
    {"single column", {30, 40, 30, 10, 30, 40}},
    {"line", {3, 3, 60, 45}},
    {"point", {20, 20}},
};

// All clear, all set and two patterns that a bit in the wrong place or a
// pattern anchored elsewhere would show.
const FillStyle kStyles[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4, 0},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 2, 1},
    {{0x80, 0x01, 0xF0, 0x0F, 0xC3, 0x00, 0xFF, 0x3C}, 12, 3},
};

const Viewport kWhole{0, 0, kWidth - 1, kHeight - 1};
const Viewport kViewports[] = {kWhole, {11, 7, 45, 33}};

// The record drawn onto an image and each pixel taken as the nearest of
// the colours the picture can hold.
Screen drawn(const DrawingRecord& record, std::span<const uint8_t> colours) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(image);
  draw_record(cr, record, kWidth, kHeight);
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  Screen screen{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight)};
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      screen.pixels[static_cast<size_t>(y) * kWidth + x] = nearest_colour(
          reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF, colours);
  cairo_surface_destroy(image);
  return screen;
}

// Each shape in each style and viewport, filled on the raster's screen and
// kept in a record alone, for check(screen, record, style).
template <class Check>
void each_fill(const Check& check) {
  for (const Shape& shape : kShapes) {
    for (const FillStyle& style : kStyles) {
      for (const Viewport& viewport : kViewports) {
        SCOPED_TRACE(testing::Message() << shape.name << ", pattern " << int{style.pattern[0]}
                                        << ", viewport left " << viewport.left);
        const size_t n = shape.points.size() / 2;
        Screen screen{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight, 0)};
        fill_polygon(screen, viewport, n, shape.points.data(), style, kOutline);

        DrawingRecord record;
        record.clear(kWhole, 0);
        record.fill(viewport, n, shape.points.data(), style, kOutline);
        check(screen, record, style);
      }
    }
  }
}

TEST(VectorDraw, FillsAndOutlinesLandOnTheRastersPixels) {
  each_fill([](const Screen& screen, const DrawingRecord& record, const FillStyle& style) {
    const uint8_t colours[] = {0, style.fill_colour, style.back_colour, kOutline};
    const Screen vector = drawn(record, colours);

    const Agreement agreement = compare_pictures(screen, vector, kOutline);
    EXPECT_EQ(agreement.far, 0u);
    EXPECT_GE(agreement.same, 0.9);
  });
}

// Later polygons paint over earlier ones, clears over everything in their
// viewport, in the order drawn.
TEST(VectorDraw, StepsPaintInTheirOrder) {
  const int16_t back[] = {2, 2, 61, 2, 61, 45, 2, 45};
  const int16_t front[] = {20, 10, 50, 10, 50, 40, 20, 40};
  const FillStyle solid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4, 0};
  const FillStyle other{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 9, 0};
  const Viewport corner{0, 0, 15, 11};

  Screen screen{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight, 0)};
  fill_polygon(screen, kWhole, 4, back, solid, kOutline);
  fill_polygon(screen, kWhole, 4, front, other, kOutline);
  for (int y = corner.top; y <= corner.bottom; ++y)
    for (int x = corner.left; x <= corner.right; ++x)
      screen.pixels[static_cast<size_t>(y) * kWidth + x] = 1;

  DrawingRecord record;
  record.clear(kWhole, 0);
  record.fill(kWhole, 4, back, solid, kOutline);
  record.fill(kWhole, 4, front, other, kOutline);
  record.clear(corner, 1);
  const uint8_t colours[] = {0, 1, 4, 9, kOutline};
  const Screen vector = drawn(record, colours);

  EXPECT_EQ(vector.at(35, 25), 9);
  EXPECT_EQ(vector.at(10, 30), 4);
  EXPECT_EQ(vector.at(5, 5), 1);
  EXPECT_EQ(vector.at(2, 11), 1);
  EXPECT_EQ(vector.at(2, 12), kOutline);  // the clear stops at its viewport
  const Agreement agreement = compare_pictures(screen, vector, kOutline);
  EXPECT_EQ(agreement.far, 0u);
}

// The SVG text written directly, rendered back by rsvg-convert: the same
// fills, patterns anchored to the page, viewports and outlines as the
// raster's.
TEST(VectorDraw, SvgTextShowsTheRastersPixels) {
  TempDir dir;
  each_fill([&dir](const Screen& screen, const DrawingRecord& record, const FillStyle& style) {
    std::string text;
    SvgCanvas canvas(text, kWidth, kHeight);
    draw_record(canvas, record, kWidth, kHeight);
    canvas.finish();
    const std::string svg = dir.write("p.svg", text);
    const RunResult render = run({RSVG_CONVERT_PATH, "-o", dir.file("p.png"), svg}, {}, "");
    ASSERT_EQ(render.status, 0) << render.err;
    const uint8_t colours[] = {0, style.fill_colour, style.back_colour, kOutline};
    std::string reason;
    const std::optional<Screen> back = read_png_nearest(dir.file("p.png"), colours, &reason);
    ASSERT_TRUE(back) << reason;

    const Agreement agreement = compare_pictures(screen, *back, kOutline);
    EXPECT_EQ(agreement.far, 0u);
    EXPECT_GE(agreement.same, 0.9);
  });
}

TEST(VectorDraw, SolidFillColour) {
  struct Case {
    FillStyle style;
    std::optional<uint8_t> colour;
  };
  const Case cases[] = {
      {{{0, 0, 0, 0, 0, 0, 0, 0}, 15, 3}, 3},
      {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 15, 3}, 15},
      {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 15, 3}, std::nullopt},
      {{{0, 0, 0, 0, 0, 0, 0x10, 0}, 15, 3}, std::nullopt},
      {{{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, 15, 3}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(solid_fill_colour(c.style), c.colour) << int{c.style.pattern[0]};
}

}  // namespace

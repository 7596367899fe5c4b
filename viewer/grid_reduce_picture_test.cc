// A reduced grid's picture beside the whole grid's: 2000 columns reduced to
// 1000 and drawn two pixels apart, against all 2000 drawn one pixel apart on
// the same screen, so that each drawn column lies where the first of its
// two stands in the whole picture.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

#include "graphics/devices/shared/area_reduce.h"
#include "graphics/raster/raster.h"
#include "graphics/screen.h"
#include "grid_reduce.h"
#include "row_layout.h"

namespace {

constexpr FillStyle kStyle = {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};

// The surface as draw_surface draws it, row after row in painter's order.
Screen draw(const std::vector<float>& values, int rows, int columns, int width, int height) {
  Screen screen{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  const Viewport clip{0, 0, width - 1, height - 1};
  const auto dim1 = static_cast<int16_t>(rows);
  const auto dim2 = static_cast<int16_t>(columns);
  const SurfaceLayout layout = lay_out_surface(static_cast<int16_t>(width - 1),
                                               static_cast<int16_t>(height - 1), dim1, dim2, 1.0f);
  std::vector<int16_t> points(2 * (static_cast<size_t>(columns) + 2));
  for (int16_t y1 = 0; y1 < dim1; ++y1) {
    lay_out_row(layout, y1, values.data() + static_cast<size_t>(y1) * columns, dim2, points.data());
    fill_polygon(screen, clip, static_cast<size_t>(columns) + 2, points.data(), kStyle, 15);
  }
  return screen;
}

TEST(ReducedPicture, AgreesWithTheWholeGridDrawnWider) {
  constexpr int kRows = 200, kColumns = 2000;
  // Rescaled values: a smooth surface of ridges, from 0.05 to 1.05.
  std::vector<float> whole(static_cast<size_t>(kRows) * kColumns);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      whole[static_cast<size_t>(r) * kColumns + c] =
          static_cast<float>(0.55 + 0.5 * std::sin(0.03 * r) * std::cos(0.011 * c));
  std::vector<float> reduced(static_cast<size_t>(kRows) * kColumns / 2);
  reduce_grid(whole.data(), kRows, kColumns, reduced.data(), kRows, kColumns / 2, 4);

  // 4400 x 1200: (4399 div 2000) / 2 = 1 pixel a column for the whole grid,
  // (4399 div 1000) / 2 = 2 for the reduced one; the rows 2 apart in both.
  const Screen wide = draw(whole, kRows, kColumns, 4400, 1200);
  const Screen narrow = draw(reduced, kRows, kColumns / 2, 4400, 1200);

  size_t same = 0;
  for (size_t k = 0; k < wide.pixels.size(); ++k)
    same += wide.pixels[k] == narrow.pixels[k];
  const double same_fraction = static_cast<double>(same) / static_cast<double>(wide.pixels.size());

  // Area-averaged over 4 x 4 pixels, the grey of each part of the picture.
  const std::vector<uint32_t> a = reduce_area(wide, kPalette, 1100, 300);
  const std::vector<uint32_t> b = reduce_area(narrow, kPalette, 1100, 300);
  double difference = 0;
  size_t near = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    const double d = std::fabs(static_cast<double>(a[k] & 0xff) - static_cast<double>(b[k] & 0xff)) / 255;
    difference += d;
    near += d <= 0.25;
  }
  const double mean_difference = difference / static_cast<double>(a.size());
  const double near_fraction = static_cast<double>(near) / static_cast<double>(a.size());
  std::printf("same pixels %.4f, mean grey difference %.4f, averaged parts within a quarter %.4f\n",
              same_fraction, mean_difference, near_fraction);
  // Measured: 95.2 % of the pixels the same; over 4 x 4 pixels a mean grey
  // difference of 0.5 %, and 99.94 % of them within a quarter of each other.
  // Every drawn row one row off gives 1.8 % and 96.5 %, failing both.
  EXPECT_GT(same_fraction, 0.93);
  EXPECT_LT(mean_difference, 0.01);
  EXPECT_GT(near_fraction, 0.995);
}

}  // namespace

// The SVG canvas's area written ahead, while other work goes on, is the
// area it would write when told to fill it.
#include "svg_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Square loops, many enough that their text goes out in parts.
Polylines squares(int count, float size) {
  Polylines loops;
  for (int k = 0; k < count; ++k) {
    const float x = static_cast<float>(k % 300) * 3, y = static_cast<float>(k / 300) * 3;
    loops.xy.insert(loops.xy.end(), {x, y, x + size, y, x + size, y + size, x, y + size, x, y});
    loops.ends.push_back(static_cast<uint32_t>(loops.points()));
  }
  return loops;
}

// A page with a stroke, then the area.
std::string page(const Polylines& area, uint8_t colour, const Polylines* ahead,
                 uint8_t ahead_colour) {
  std::string out;
  SvgCanvas canvas(out, 1000, 800);
  if (ahead) canvas.area_known(ahead_colour, *ahead);
  Polylines line;
  line.xy = {1, 1, 40, 30};
  line.ends = {2};
  canvas.stroke({0, 0, 999, 799}, 15, line);
  canvas.fill_area(colour, area);
  canvas.finish();
  return out;
}

TEST(SvgCanvas, AreaWrittenAheadIsTheAreaWritten) {
  for (const int count : {0, 1, 20000}) {
    SCOPED_TRACE(count);
    const Polylines area = squares(count, 1.5f);
    const std::string plain = page(area, 15, nullptr, 0);
    EXPECT_EQ(page(area, 15, &area, 15), plain);
    EXPECT_EQ(plain.find("fill-rule:evenodd") != std::string::npos, count > 0);
  }
}

// Loops other than those told ahead, or another colour, are written as
// they are, the text made ahead left out.
TEST(SvgCanvas, AreaOtherThanTheOneAheadIsWrittenAsItIs) {
  const Polylines area = squares(5000, 1.5f), other = squares(3000, 2.5f);
  EXPECT_EQ(page(area, 15, &other, 15), page(area, 15, nullptr, 0));
  EXPECT_EQ(page(area, 15, &area, 7), page(area, 15, nullptr, 0));
}

}  // namespace

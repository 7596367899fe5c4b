// The outline mask read from the screen the steps were drawn on against the
// one drawn anew: the same pixels wherever the screen's colours tell the
// outlines apart, and nothing read where they can not.
#include "outline_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "graphics/raster/raster.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 280;
const Viewport kWhole{0, 0, kWidth - 1, kHeight - 1};
const FillStyle kBack{{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};
const FillStyle kHatch{{0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11}, 4, 2};

// What a run does: each step told to the record and drawn on the screen
// as the graphics operations draw it, one after another.
struct Drawing {
  DrawingRecord record;
  Screen screen{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight, 0)};

  void clear(const Viewport& v, uint8_t colour) {
    record.clear(v, colour);
    for (int y = std::max(v.top, 0); y <= std::min(v.bottom, kHeight - 1); ++y)
      for (int x = std::max(v.left, 0); x <= std::min(v.right, kWidth - 1); ++x)
        screen.pixels[y * kWidth + x] = colour;
  }
  void fill(const Viewport& v, const std::vector<int16_t>& points, const FillStyle& style,
            uint8_t outline) {
    record.fill(v, points.size() / 2, points.data(), style, outline);
    fill_polygon(screen, v, points.size() / 2, points.data(), style, outline);
  }
  // Rows of a ridged surface as zelto lays them out, nearer ones lower.
  void ridges(const Viewport& v, int rows, const FillStyle& style, uint8_t outline) {
    for (int r = 0; r < rows; ++r) {
      const int x0 = 4 + 3 * r, base = 90 + 3 * r;
      std::vector<int16_t> row = {static_cast<int16_t>(x0), static_cast<int16_t>(base)};
      for (int c = 0; c < 60; ++c) {
        const double h = 40 + 35 * std::sin(0.3 * c * (1 + 0.04 * r)) * std::cos(0.15 * r);
        row.insert(row.end(), {static_cast<int16_t>(x0 + 3 * c),
                               static_cast<int16_t>(base - std::lround(h))});
      }
      row.insert(row.end(), {static_cast<int16_t>(x0 + 3 * 59), static_cast<int16_t>(base)});
      fill(v, row, style, outline);
    }
  }
};

TEST(OutlineMaskOf, ReadsWhatTheDrawnMaskHolds) {
  struct Case {
    std::string name;
    void (*steps)(Drawing&);
  };
  const Case cases[] = {
      {"rows on a cleared page", [](Drawing& r) { r.clear(kWhole, 0); r.ridges(kWhole, 40, kBack, 15); }},
      {"rows clipped to a viewport", [](Drawing& r) {
         r.clear(kWhole, 1);
         r.ridges({30, 20, 200, 150}, 50, kBack, 15);
       }},
      {"patterned interiors", [](Drawing& r) { r.ridges(kWhole, 30, kHatch, 9); }},
      {"a clear over rows, more rows after", [](Drawing& r) {
         r.ridges(kWhole, 20, kBack, 15);
         r.clear({60, 40, 160, 120}, 3);
         r.fill(kWhole, {10, 10, 290, 200, 20, 270}, kBack, 15);
       }},
      {"nothing drawn", [](Drawing&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing run;
    c.steps(run);
    const std::optional<Screen> read = outline_mask_of(run.record, run.screen);
    if (run.record.steps().empty() ||
        std::none_of(run.record.steps().begin(), run.record.steps().end(),
                     [](const DrawnStep& s) { return s.kind == DrawnStep::Kind::kFill; })) {
      EXPECT_FALSE(read);  // no outline colour to read
      continue;
    }
    ASSERT_TRUE(read);
    const Screen drawn = outline_mask(run.record, kWidth, kHeight);
    EXPECT_EQ(read->width, kWidth);
    EXPECT_EQ(read->height, kHeight);
    EXPECT_EQ(read->pixels, drawn.pixels);
    EXPECT_NE(std::count(drawn.pixels.begin(), drawn.pixels.end(), 1), 0);
  }
}

// Where some other step can leave the outline's colour on the screen, a
// pixel of it is not known to be an outline: nothing is read.
TEST(OutlineMaskOf, NothingReadWhereTheColourIsNotTheOutlinesAlone) {
  struct Case {
    std::string name;
    void (*steps)(Drawing&);
  };
  const Case cases[] = {
      {"an interior of the outline's colour",
       [](Drawing& r) { r.ridges(kWhole, 10, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 15, 0}, 15); }},
      {"a pattern's back colour the outline's", [](Drawing& r) { r.ridges(kWhole, 10, kHatch, 2); }},
      {"a pattern's fill colour the outline's", [](Drawing& r) { r.ridges(kWhole, 10, kHatch, 4); }},
      {"a clear in the outline's colour", [](Drawing& r) {
         r.ridges(kWhole, 10, kBack, 15);
         r.clear({0, 0, 20, 20}, 15);
       }},
      {"outlines of two colours", [](Drawing& r) {
         r.ridges(kWhole, 10, kBack, 15);
         r.ridges(kWhole, 10, kBack, 14);
       }},
      {"outlines of the colour the screen began in", [](Drawing& r) {
         r.clear(kWhole, 7);
         r.ridges(kWhole, 10, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 5, 5}, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing run;
    c.steps(run);
    EXPECT_FALSE(outline_mask_of(run.record, run.screen));
  }
}

}  // namespace

// The SVG text of a picture large enough that each stage shares its work
// among threads (the mask's stack, the dense area's bands, the visible
// outlines' strips, the simplifying and the writing of the paths), against
// the same drawn with every stage on one thread: the same bytes.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/cores.h"
#include "drawing_record.h"
#include "svg_canvas.h"
#include "vector_draw.h"

namespace {

constexpr int kWidth = 2400, kHeight = 1800;
constexpr FillStyle kBack = {{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};

// Row profiles of sin(x y) laid out as zelto lays out a dense grid: each
// row a pixel right of and below the one before, its columns two pixels
// apart, its heights up to 630 pixels: the rows run together over much of
// the page and show a few pixels each elsewhere.
DrawingRecord surface(int columns, int rows) {
  const Viewport whole{0, 0, kWidth - 1, kHeight - 1};
  DrawingRecord record;
  record.clear(whole, 0);
  const double span = 1.75 * 3.14159265358979;
  const int shift = 600, left = 20;
  std::vector<int16_t> points;
  for (int r = 0; r < rows; ++r) {
    points.assign({static_cast<int16_t>(left + r), static_cast<int16_t>(shift + r)});
    for (int c = 0; c < columns; ++c) {
      const double v =
          0.05 + 0.5 * (1 + std::sin((span * c / (columns - 1)) * (span * r / (rows - 1))));
      points.insert(points.end(), {static_cast<int16_t>(left + r + 2 * c),
                                   static_cast<int16_t>(shift + r - static_cast<int>(v * shift))});
    }
    points.insert(points.end(), {static_cast<int16_t>(left + r + 2 * (columns - 1)),
                                 static_cast<int16_t>(shift + r)});
    record.fill(whole, points.size() / 2, points.data(), kBack, 15);
  }
  return record;
}

std::string svg_of(const DrawingRecord& record, bool lines) {
  std::string text;
  SvgCanvas canvas(text, kWidth, kHeight);
  draw_record(canvas, record, kWidth, kHeight, {lines});
  canvas.finish();
  return text;
}

// This thread, and every thread it starts, held to the first core it may
// use while `body` runs.
template <typename Body>
void on_one_core(const Body& body) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  body();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(SvgThreads, TheTextIsTheSameOnOneThreadAsOnMany) {
  if (usable_cores() < 2)
    GTEST_SKIP() << "a single core: every stage runs on one thread already";
  const DrawingRecord record = surface(700, 900);
  for (bool lines : {false, true}) {
    SCOPED_TRACE(lines ? "lines alone" : "areas and strokes");
    const std::string many = svg_of(record, lines);
    std::string one;
    on_one_core([&] {
      ASSERT_EQ(usable_cores(), 1u);
      one = svg_of(record, lines);
    });
    // A picture of many paths, not an empty page.
    EXPECT_GT(many.size(), size_t{200000});
    EXPECT_TRUE(many == one) << many.size() << " bytes against " << one.size();
  }
}

}  // namespace

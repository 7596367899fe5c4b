// The visible outlines against the painter's picture worked out pixel by
// pixel: each polygon painted alone in its turn says which pixels it takes
// from those behind, and an edge's visible length is its length times the
// share of its pixels that show, each end pixel counting half.
#include "visible_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "graphics/raster/line_columns.h"
#include "graphics/raster/raster.h"
#include "outline_mask.h"
#include "subprocess.h"
#include "vector_device.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
const Viewport kWhole{0, 0, kWidth - 1, kHeight - 1};
const FillStyle kBack{{0, 0, 0, 0, 0, 0, 0, 0}, 15, 0};

// Who is in front at each pixel: -1 a clear or nothing, 2 s for step s's
// interior, 2 s + 1 for its outline.
std::vector<int> owners(const DrawingRecord& record, int width, int height) {
  std::vector<int> owner(width * height, -1);
  const std::span<const DrawnStep> steps = record.steps();
  for (size_t s = 0; s < steps.size(); ++s) {
    const Viewport& v = steps[s].viewport;
    Screen alone{width, height, std::vector<uint8_t>(width * height, 0)};
    if (steps[s].kind == DrawnStep::Kind::kClear) {
      for (int y = v.top; y <= v.bottom; ++y)
        for (int x = v.left; x <= v.right; ++x) owner[y * width + x] = -1;
      continue;
    }
    const FillStyle inside{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, 1};
    fill_polygon(alone, v, steps[s].n, record.points(steps[s]).data(), inside, 2);
    for (size_t p = 0; p < alone.pixels.size(); ++p)
      if (alone.pixels[p] != 0) owner[p] = 2 * static_cast<int>(s) + (alone.pixels[p] == 2);
  }
  return owner;
}

// The visible length of every fill's outline, by the painter's picture.
double painters_visible_length(const DrawingRecord& record, int width = kWidth,
                                int height = kHeight) {
  const std::vector<int> owner = owners(record, width, height);
  double length = 0;
  const std::span<const DrawnStep> steps = record.steps();
  for (size_t s = 0; s < steps.size(); ++s) {
    if (steps[s].kind != DrawnStep::Kind::kFill) continue;
    const Viewport& v = steps[s].viewport;
    const std::span<const int16_t> p = record.points(steps[s]);
    const size_t n = steps[s].n;
    for (size_t i = 0; i < n; ++i) {
      const int ax = v.left + p[2 * i], ay = v.top + p[2 * i + 1];
      const int bx = v.left + p[2 * ((i + 1) % n)], by = v.top + p[2 * ((i + 1) % n) + 1];
      const int d = std::max(std::abs(bx - ax), std::abs(by - ay));
      if (d == 0) continue;
      Screen line{width, height, std::vector<uint8_t>(width * height, 0)};
      draw_line(line, v, ax, ay, bx, by, 1);
      double shown = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          if (!line.at(x, y) || owner[y * width + x] != 2 * static_cast<int>(s) + 1) continue;
          const int t = std::abs(bx - ax) >= std::abs(by - ay) ? std::abs(x - ax) : std::abs(y - ay);
          shown += (t == 0 || t == d) ? 0.5 : 1.0;
        }
      length += std::hypot(bx - ax, by - ay) * shown / d;
    }
  }
  return length;
}

double total_length(const std::vector<Polylines>& outlines) {
  double length = 0;
  for (const Polylines& lines : outlines)
    for (size_t line = 0; line < lines.size(); ++line)
      for (size_t i = lines.begin_of(line) + 1; i < lines.ends[line]; ++i)
        length += std::hypot(lines.xy[2 * i] - lines.xy[2 * i - 2],
                             lines.xy[2 * i + 1] - lines.xy[2 * i - 1]);
  return length;
}

std::vector<Polylines> outlines_of(const DrawingRecord& record, int width = kWidth,
                                   int height = kHeight) {
  Screen mask = outline_mask(record, width, height);
  return visible_outlines(record, mask);
}

// Rows of a ridged surface as zelto lays them out: each lower and further
// right than the one behind it, heights over a baseline, closed down to it.
std::vector<std::vector<int16_t>> ridge_rows(int rows, int columns) {
  std::vector<std::vector<int16_t>> out;
  for (int r = 0; r < rows; ++r) {
    const int x0 = 4 + 2 * r, base = 50 + 2 * r;
    std::vector<int16_t> row = {static_cast<int16_t>(x0), static_cast<int16_t>(base)};
    for (int c = 0; c < columns; ++c) {
      const double h = 20 + 18 * std::sin(0.35 * c * (1 + 0.05 * r)) * std::cos(0.2 * r);
      row.insert(row.end(), {static_cast<int16_t>(x0 + 3 * c),
                             static_cast<int16_t>(base - std::lround(h))});
    }
    row.insert(row.end(), {static_cast<int16_t>(x0 + 3 * (columns - 1)), static_cast<int16_t>(base)});
    out.push_back(row);
  }
  return out;
}

TEST(VisibleOutline, LengthIsThePaintersVisibleLength) {
  struct Case {
    const char* name;
    std::vector<std::vector<int16_t>> polygons;
    Viewport viewport;
  };
  const Case cases[] = {
      {"one triangle", {{10, 10, 100, 30, 40, 90}}, kWhole},
      {"front square hides the middle", {{10, 10, 120, 10, 120, 80, 10, 80}, {40, 30, 80, 30, 80, 110, 40, 110}}, kWhole},
      {"steep crossing edges", {{20, 100, 30, 5, 40, 100}, {10, 60, 150, 50, 150, 70, 10, 80}}, kWhole},
      {"ridged rows", ridge_rows(30, 30), kWhole},
      {"ridged rows in a viewport", ridge_rows(30, 30), {15, 20, 120, 90}},
      {"a point in front", {{10, 10, 100, 30, 40, 90}, {30, 30}}, kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingRecord record;
    record.clear(kWhole, 0);
    for (const std::vector<int16_t>& polygon : c.polygons)
      record.fill(c.viewport, polygon.size() / 2, polygon.data(), kBack, 15);
    const double expected = painters_visible_length(record);
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(total_length(outlines_of(record)), expected, 0.01 * expected);
  }
}

// A page wider than the columns walked together: the strips' pieces add up
// to the whole visible outline, and meet end to end where they are cut.
TEST(VisibleOutline, WidePageWalkedInStrips) {
  const int width = 700, height = 120;
  const Viewport whole{0, 0, width - 1, height - 1};
  DrawingRecord record;
  record.clear(whole, 0);
  for (std::vector<int16_t> row : ridge_rows(25, 40)) {
    for (size_t i = 0; i < row.size(); i += 2) row[i] = static_cast<int16_t>(row[i] * 5);
    record.fill(whole, row.size() / 2, row.data(), kBack, 15);
  }
  const double expected = painters_visible_length(record, width, height);
  EXPECT_GT(expected, 1000);
  const std::vector<Polylines> outlines = outlines_of(record, width, height);
  EXPECT_NEAR(total_length(outlines), expected, 0.01 * expected);
  // A piece cut at a strip's edge ends where the next begins.
  size_t at_edges = 0;
  for (const Polylines& lines : outlines)
    for (size_t line = 0; line < lines.size(); ++line) {
      const float x = lines.xy[2 * (lines.ends[line] - 1)];
      if (x == 255.5f || x == 511.5f) ++at_edges;
    }
  EXPECT_GT(at_edges, 0u);
}

TEST(VisibleOutline, WhatIsWhollyHiddenHasNone) {
  const int16_t back[] = {40, 40, 60, 40, 60, 60, 40, 60};
  const int16_t front[] = {10, 10, 150, 10, 150, 110, 10, 110};
  DrawingRecord hidden;
  hidden.fill(kWhole, 4, back, kBack, 15);
  hidden.fill(kWhole, 4, front, kBack, 15);
  EXPECT_EQ(outlines_of(hidden)[0].size(), 0u);
  EXPECT_EQ(outlines_of(hidden)[1].size(), 1u);  // the square's outline, one closed polyline

  DrawingRecord cleared;
  cleared.fill(kWhole, 4, back, kBack, 15);
  cleared.clear({30, 30, 70, 70}, 0);
  EXPECT_EQ(outlines_of(cleared)[0].size(), 0u);

  DrawingRecord beside;  // outside its viewport
  beside.fill({0, 0, 30, 30}, 4, back, kBack, 15);
  EXPECT_EQ(outlines_of(beside)[0].size(), 0u);
}

// A line, a polygon of two points, goes there and back over the same
// pixels: it is stroked once.
TEST(VisibleOutline, LineThereAndBackIsStrokedOnce) {
  const int16_t line[] = {5, 5, 150, 100};
  DrawingRecord record;
  record.fill(kWhole, 2, line, kBack, 15);
  const std::vector<Polylines> outlines = outlines_of(record);
  EXPECT_NEAR(total_length(outlines), std::hypot(145, 95), 1.0);
}

// With the points' exact positions, what is seen is still worked out on the
// pixels, and each piece is laid on the exact edges: a row a fraction of a
// pixel above its whole pixels, behind a post, has its pieces there.
TEST(VisibleOutline, ExactPointsCarryThePiecesOntoTheExactEdges) {
  const int16_t row[] = {10, 60, 10, 40, 50, 40, 90, 40, 130, 40, 130, 60};
  const double exact[] = {10, 60, 10, 39.6, 50, 39.75, 90, 39.6, 130, 39.9, 130, 60};
  const int16_t post[] = {60, 20, 70, 20, 70, 100, 60, 100};
  DrawingRecord plain, smooth;
  for (DrawingRecord* record : {&plain, &smooth}) {
    record->clear(kWhole, 0);
    record->fill(kWhole, 6, row, kBack, 15, record == &smooth ? exact : nullptr);
    record->fill(kWhole, 4, post, kBack, 15);
  }
  const Polylines seen = outlines_of(plain)[1], lines = outlines_of(smooth)[1];
  ASSERT_EQ(lines.size(), seen.size());
  ASSERT_EQ(lines.points(), seen.points());
  // Each point lies on the exact polygon's edges, as far along its edge as
  // its point of the plain outline lies along the whole pixels' edge.
  size_t on_top = 0;
  for (size_t i = 0; i < lines.points(); ++i) {
    const float x = lines.xy[2 * i], y = lines.xy[2 * i + 1];
    EXPECT_EQ(x, seen.xy[2 * i]);
    if (seen.xy[2 * i + 1] != 40) continue;
    ++on_top;
    const double at = x <= 50 ? 39.6 + 0.15 * (x - 10) / 40
                    : x <= 90 ? 39.75 - 0.15 * (x - 50) / 40
                              : 39.6 + 0.3 * (x - 90) / 40;
    EXPECT_NEAR(y, at, 1e-5) << x;
  }
  EXPECT_GE(on_top, 4u);
  // Points a pixel or more off are taken as their points.
  DrawingRecord far;
  const double off[] = {10, 60, 10, 38.5, 50, 40, 90, 40, 130, 40, 130, 60};
  far.fill(kWhole, 6, row, kBack, 15, off);
  DrawingRecord whole;
  whole.fill(kWhole, 6, row, kBack, 15);
  EXPECT_EQ(outlines_of(far)[0].xy, outlines_of(whole)[0].xy);
}

// A row whose middle goes under a nearer one is two polylines, each along
// its edges, the cut at the pixel where it goes under.
TEST(VisibleOutline, PartlyHiddenRowIsCutWhereItGoesUnder) {
  const int16_t row[] = {10, 60, 10, 40, 50, 40, 90, 40, 130, 40, 130, 60};
  const int16_t post[] = {60, 20, 70, 20, 70, 100, 60, 100};
  DrawingRecord record;
  record.clear(kWhole, 0);
  record.fill(kWhole, 6, row, kBack, 15);
  record.fill(kWhole, 4, post, kBack, 15);
  const Polylines lines = outlines_of(record)[1];
  ASSERT_EQ(lines.size(), 2u);
  // The two lines along the top go from and to the post's sides, half a
  // pixel out from the last pixel that shows.
  bool left = false, right = false;
  for (size_t i = 0; i < lines.xy.size() / 2; ++i) {
    if (lines.xy[2 * i + 1] != 40) continue;
    left = left || lines.xy[2 * i] == 59.5f;
    right = right || lines.xy[2 * i] == 70.5f;
    EXPECT_FALSE(lines.xy[2 * i] > 59.5f && lines.xy[2 * i] < 70.5f) << lines.xy[2 * i];
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
}

// The whole length of every path in an SVG file of M, m, L, l, H, h, V, v
// and z commands, a letter standing for as many numbers as follow it.
double svg_path_length(const std::string& svg) {
  double length = 0;
  const std::regex path(" d=\"([^\"]*)\"");
  const std::regex token("[MmLlHhVvZz]|-?(\\d+\\.?\\d*|\\.\\d+)");
  for (auto p = std::sregex_iterator(svg.begin(), svg.end(), path); p != std::sregex_iterator(); ++p) {
    const std::string d = (*p)[1];
    double x = 0, y = 0, start_x = 0, start_y = 0;
    char command = 0;
    std::vector<double> numbers;
    const auto step = [&] {
      const bool relative = std::islower(command);
      const char c = static_cast<char>(std::tolower(command));
      const size_t need = c == 'h' || c == 'v' ? 1 : 2;
      if (numbers.size() < need) return;
      double nx = x, ny = y;
      if (c == 'h') nx = relative ? x + numbers[0] : numbers[0];
      else if (c == 'v') ny = relative ? y + numbers[0] : numbers[0];
      else {
        nx = relative ? x + numbers[0] : numbers[0];
        ny = relative ? y + numbers[1] : numbers[1];
      }
      if (c == 'm') {
        start_x = nx;
        start_y = ny;
        command = relative ? 'l' : 'L';  // the pairs after a move are lines
      } else {
        length += std::hypot(nx - x, ny - y);
      }
      x = nx;
      y = ny;
      numbers.clear();
    };
    for (auto t = std::sregex_iterator(d.begin(), d.end(), token); t != std::sregex_iterator(); ++t) {
      const std::string word = (*t)[0];
      if (std::isalpha(static_cast<unsigned char>(word[0]))) {
        command = word[0];
        numbers.clear();
        if (command == 'z' || command == 'Z') {
          length += std::hypot(start_x - x, start_y - y);
          x = start_x;
          y = start_y;
        }
        continue;
      }
      numbers.push_back(std::stod(word));
      step();
    }
  }
  return length;
}

// The svg device started for lines: black strokes on a white page, no
// interior, each visible pixel's outline stroked once.
TEST(VisibleOutline, LinesDeviceStrokesTheVisibleOutlineOnce) {
  TempDir dir;
  Screen screen{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight)};
  int16_t code = 0;
  std::string reason;
  DeviceSetup setup{dir.file("p.svg"), screen, "zelto - p"};
  setup.lines = true;
  std::unique_ptr<Device> device = start_svg_device(setup, &code, &reason);
  ASSERT_TRUE(device) << reason;
  DrawingRecord record;
  device->cleared(kWhole, 0);
  record.clear(kWhole, 0);
  for (const std::vector<int16_t>& row : ridge_rows(30, 30)) {
    device->filled(kWhole, row.size() / 2, row.data(), kBack, 15);
    fill_polygon(screen, kWhole, row.size() / 2, row.data(), kBack, 15);
    record.fill(kWhole, row.size() / 2, row.data(), kBack, 15);
  }
  ASSERT_TRUE(device->close(screen, &reason)) << reason;
  const std::string svg = dir.read("p.svg");
  const double expected = painters_visible_length(record);
  EXPECT_NEAR(svg_path_length(svg), expected, 0.01 * expected);
  EXPECT_NE(svg.find("stroke:rgb(0%,0%,0%)"), std::string::npos);
  EXPECT_EQ(svg.find("stroke:rgb(100%,100%,100%)"), std::string::npos);
  EXPECT_EQ(svg.find("fill:rgb(0%,0%,0%)"), std::string::npos);  // no interior, no black page
}

// The terrain grid's picture, 403 columns and 344 rows of sin(x y) laid
// out on 920 x 690 as zelto lays them out at scale 1 (a height unit of 229
// pixels, columns and rows a pixel apart): its rows a pixel apart, many
// showing a few pixels each between their neighbours.
std::vector<std::vector<int16_t>> terrain_rows() {
  const int columns = 403, rows = 344;
  const double span = 1.75 * 3.14159265358979;
  std::vector<double> values;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      values.push_back(std::sin((span * c / (columns - 1)) * (span * r / (rows - 1))));
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double low = *lo, range = *hi - *lo;
  std::vector<std::vector<int16_t>> out;
  const int shift = 229, left = 114;
  for (int r = 0; r < rows; ++r) {
    std::vector<int16_t> row = {static_cast<int16_t>(left + r), static_cast<int16_t>(shift + r)};
    for (int c = 0; c < columns; ++c) {
      const double v = 0.05 + (values[static_cast<size_t>(r) * columns + c] - low) / range;
      row.insert(row.end(), {static_cast<int16_t>(left + r + c),
                             static_cast<int16_t>(shift + r - static_cast<int>(v * shift))});
    }
    row.insert(row.end(), {static_cast<int16_t>(left + r + columns - 1), static_cast<int16_t>(shift + r)});
    out.push_back(row);
  }
  return out;
}

// The painters' visible length, as painters_visible_length has it, for a
// page too large to scan whole for every edge, each edge's pixels asked of
// the raster's line by columns; and with a vertex's pixel counted once: an
// edge's half of it counts where the outline goes on beyond it along that
// edge, or where the edge is the one walked first (the first edge's start,
// any edge's end but the last's), which draws the pixel's half up to the
// vertex. Rows a pixel apart show many single pixels at their vertices.
double painters_visible_length_by_columns(const DrawingRecord& record, int width, int height) {
  const std::vector<int> owner = owners(record, width, height);
  double length = 0;
  const std::span<const DrawnStep> steps = record.steps();
  for (size_t s = 0; s < steps.size(); ++s) {
    if (steps[s].kind != DrawnStep::Kind::kFill) continue;
    const std::span<const int16_t> p = record.points(steps[s]);
    const size_t n = steps[s].n;
    for (size_t i = 0; i < n; ++i) {
      const int ax = p[2 * i], ay = p[2 * i + 1];
      const int bx = p[2 * ((i + 1) % n)], by = p[2 * ((i + 1) % n) + 1];
      const int d = std::max(std::abs(bx - ax), std::abs(by - ay));
      if (d == 0) continue;
      const LineColumns line(ax, ay, bx, by);
      std::vector<uint8_t> shows(static_cast<size_t>(d) + 1, 0);
      for (int64_t x = line.first_x(); x <= line.last_x(); ++x) {
        const ScanRun run = line.at(x);
        for (int64_t y = run.lo; y <= run.hi; ++y) {
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          if (owner[static_cast<size_t>(y) * width + x] != 2 * static_cast<int>(s) + 1) continue;
          const int64_t t = std::abs(bx - ax) >= std::abs(by - ay) ? std::abs(x - ax) : std::abs(y - ay);
          shows[static_cast<size_t>(t)] = 1;
        }
      }
      double shown = 0;
      for (int t = 1; t < d; ++t) shown += shows[static_cast<size_t>(t)];
      if (shows[0] && (i == 0 || shows[1])) shown += 0.5;
      if (shows[static_cast<size_t>(d)] && (i + 1 < n || shows[static_cast<size_t>(d) - 1])) shown += 0.5;
      length += std::hypot(bx - ax, by - ay) * shown / d;
    }
  }
  return length;
}

// The terrain drawn for lines alone: every visible pixel's outline stroked
// once, the paths' length that of the visible outline.
TEST(VisibleOutline, TerrainLinesAreTheVisibleOutlineOnce) {
  const int width = 920, height = 690;
  const Viewport whole{0, 0, width - 1, height - 1};
  TempDir dir;
  Screen screen{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  int16_t code = 0;
  std::string reason;
  DeviceSetup setup{dir.file("t.svg"), screen, "zelto - t"};
  setup.lines = true;
  std::unique_ptr<Device> device = start_svg_device(setup, &code, &reason);
  ASSERT_TRUE(device) << reason;
  DrawingRecord record;
  device->cleared(whole, 0);
  record.clear(whole, 0);
  for (const std::vector<int16_t>& row : terrain_rows()) {
    device->filled(whole, row.size() / 2, row.data(), kBack, 15);
    fill_polygon(screen, whole, row.size() / 2, row.data(), kBack, 15);
    record.fill(whole, row.size() / 2, row.data(), kBack, 15);
  }
  ASSERT_TRUE(device->close(screen, &reason)) << reason;
  const double expected = painters_visible_length_by_columns(record, width, height);
  EXPECT_GT(expected, 50000);
  EXPECT_NEAR(total_length(outlines_of(record, width, height)), expected, 0.01 * expected);
  EXPECT_NEAR(svg_path_length(dir.read("t.svg")), expected, 0.01 * expected);
}

}  // namespace

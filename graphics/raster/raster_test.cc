/*
 * Tests line and polygon drawing in two ways: against pictures and pixel lists written by hand,
 * and against a slow model that works the drawing rules out pixel by pixel. Most cases follow one
 * path: make two equal screens, draw on one with the real code, build the wanted result on the
 * other, and compare both as text so that a failure prints as a picture. Random shapes come from
 * generators with fixed seeds, and helpers turn them into the flat x, y lists that fill_polygon
 * takes. Points of a polygon are relative to the viewport's top left, while lines and viewports
 * are in screen pixels, so the model adds the viewport's corner before it uses a point.
 */
#include "raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "profile_fill.h"

namespace {

// The drawing colours differ from one another and from 0, so picture() can give each its own
// character and a pixel painted in the wrong role shows up.
constexpr uint8_t kFill = 1;
constexpr uint8_t kOutline = 2;
constexpr uint8_t kBack = 3;
// Background for screens larger than the viewport. It equals none of the drawing colours, so a
// stray write outside the viewport changes the picture, even one that writes 0.
constexpr uint8_t kUntouched = 7;

// All pattern bits are set, so the fill takes kFill throughout and a '+' in a solid picture would
// mean that the pattern was misread.
constexpr FillStyle kSolid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kFill, kBack};

Screen make_screen(int width, int height, uint8_t colour) {
  Screen s;
  s.width = width;
  s.height = height;
  // The width is widened before the multiplication, so the product is formed in size_t and not in
  // int.
  s.pixels.assign(static_cast<size_t>(width) * height, colour);
  return s;
}

// Viewport edges are inclusive, hence the - 1: a screen 8 wide gives right = 7.
Viewport whole(const Screen& s) { return {0, 0, s.width - 1, s.height - 1}; }

// The screen as rows of '.' (0), '#' (fill), 'o' (outline), '+' (back), '?'.
std::string picture(const Screen& s) {
  std::string out;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t c = s.at(x, y);
      // Colours without a character of their own share '?', kUntouched among them, so two such
      // colours can't be told apart in a comparison of pictures.
      out += c == 0 ? '.' : c == kFill ? '#' : c == kOutline ? 'o' : c == kBack ? '+' : '?';
    }
    out += '\n';
  }
  return out;
}

// Ends each row with a newline, the last one too, to match what picture() produces.
std::string join(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + '\n';
  return out;
}

// Counts by comparing with the starting colour, so a pixel painted in that same colour isn't
// counted. Callers start from a colour that the drawing doesn't use.
size_t count_changed(const Screen& s, uint8_t initial) {
  return static_cast<size_t>(
      std::count_if(s.pixels.begin(), s.pixels.end(), [&](uint8_t c) { return c != initial; }));
}

// The drawing rules stated pixel by pixel, as directly as they read: slow, but
// with none of the clipping, edge table or incremental stepping of the real
// thing.
__extension__ typedef __int128 Wide;

// Division rounding toward minus infinity, where C++ rounds toward zero. For -4 / 8 the quotient
// is 0 with a remainder and the signs differ, so the result is -1. Plain division would give 0 and
// put falling lines one pixel off at exact halves.
Wide floor_div(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The test is made on the wide values, before the cast to size_t, so far-off and negative
// coordinates are rejected without wrapping. It looks at the viewport alone, so the viewport has
// to lie within the screen.
void set_if_inside(Screen& s, const Viewport& c, Wide x, Wide y, uint8_t colour) {
  if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)
    s.pixels[static_cast<size_t>(y * s.width + x)] = colour;
}

// Works in 128 bits because the ends may span the whole 32-bit range: a difference can reach
// nearly 2^32, so twice the product of two differences can pass 2^64.
void model_line(Screen& s, const Viewport& c, Wide x0, Wide y0, Wide x1, Wide y1, uint8_t colour) {
  Wide dx = x1 - x0, dy = y1 - y0;
  // Steps along the longer axis, so that each step gives one pixel and the line has no gaps. Lines
  // at exactly 45 degrees step along x.
  if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
    // Swapping the ends makes x rise, which keeps the divisor below positive and gives the same
    // pixels for a line and its reverse.
    if (dx < 0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dx = -dx;
      dy = -dy;
    }
    // As dx is the longer side here, zero means that both ends are one point. It is drawn
    // directly, since the division below would be by zero.
    if (dx == 0) return set_if_inside(s, c, x0, y0, colour);
    // Cutting the range of x only skips pixels: y is worked out afresh from the uncut end, so
    // clipping can't shift the line. Adding dx before dividing by 2 * dx rounds to nearest with
    // halves upward. From (0, 2) to (4, 0), x = 2 gives (-8 + 4) / 8, floored to -1, so y = 1.
    for (Wide x = std::max<Wide>(x0, c.left); x <= std::min<Wide>(x1, c.right); ++x)
      set_if_inside(s, c, x, y0 + floor_div(2 * dy * (x - x0) + dx, 2 * dx), colour);
  } else {
    // The same with the axes exchanged. No test for a single point is needed, as dy is longer than
    // dx here and so isn't zero.
    if (dy < 0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dx = -dx;
      dy = -dy;
    }
    for (Wide y = std::max<Wide>(y0, c.top); y <= std::min<Wide>(y1, c.bottom); ++y)
      set_if_inside(s, c, x0 + floor_div(2 * dx * (y - y0) + dy, 2 * dy), y, colour);
  }
}

// A pixel is inside when an odd number of the scanline's crossings lie at or
// left of its centre, which is what pairing the sorted crossings comes to.
void model_interior(Screen& s, const Viewport& c, const std::vector<int16_t>& points,
                    const FillStyle& style) {
  const size_t n = points.size() / 2;
  // The remainder makes point n the first point again, which closes the polygon. With no points
  // the edge loops don't run, so n = 0 never reaches the division.
  auto x_at = [&](size_t i) { return static_cast<long long>(c.left) + points[2 * (i % n)]; };
  auto y_at = [&](size_t i) { return static_cast<long long>(c.top) + points[2 * (i % n) + 1]; };
  // The crossing is kept as a fraction, so that comparing it with a pixel is exact. The products
  // can pass 32 bits, as both differences can reach 65535, but they fit in long long.
  struct Crossing {
    long long num;
    long long den;  // crossing at num / den, den > 0
  };
  std::vector<Crossing> crossings;
  for (long long y = c.top; y <= c.bottom; ++y) {
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      long long xa = x_at(i), ya = y_at(i), xb = x_at(i + 1), yb = y_at(i + 1);
      // Turns the edge to run downward, so that the half-open test below works for both directions
      // and den comes out positive.
      if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
      }
      // An edge owns its upper end but not its lower one. Where two edges pass through a shared
      // vertex the scanline is therefore crossed once, not twice, and a horizontal edge gives no
      // crossing. The edge from (13, 1) to (1, 9) at y = 2 gives 13 * 8 + 1 * -12 = 92 over 8,
      // which is x = 11.5.
      if (ya <= y && y < yb) crossings.push_back({xa * (yb - ya) + (y - ya) * (xb - xa), yb - ya});
    }
    for (long long x = c.left; x <= c.right; ++x) {
      size_t at_or_left = 0;
      // Multiplying by the positive den compares without rounding. With crossings at 1 and 11.5,
      // pixel 11 has one at or left of it and is inside; pixel 12 has two and is outside.
      for (const Crossing& k : crossings) at_or_left += k.num <= x * k.den;
      if (at_or_left % 2 == 0) continue;
      // The pattern is indexed by screen position, with the highest bit leftmost. A row of 0x80
      // sets x = 0, 8, 16 and so on, wherever the viewport starts.
      const bool set = style.pattern[y & 7] & (0x80 >> (x & 7));
      set_if_inside(s, c, x, y, set ? style.fill_colour : style.back_colour);
    }
  }
}

// The interior, then the outline on top.
void model_polygon(Screen& s, const Viewport& c, const std::vector<int16_t>& points,
                   const FillStyle& style, uint8_t outline) {
  model_interior(s, c, points, style);
  const size_t n = points.size() / 2;
  auto x_at = [&](size_t i) { return static_cast<long long>(c.left) + points[2 * (i % n)]; };
  auto y_at = [&](size_t i) { return static_cast<long long>(c.top) + points[2 * (i % n) + 1]; };
  // Runs over n edges, the last one back to the first point. One point gives an edge from itself
  // to itself, which is a single pixel, and two points give the same segment drawn both ways.
  for (size_t i = 0; i < n; ++i)
    model_line(s, c, x_at(i), y_at(i), x_at(i + 1), y_at(i + 1), outline);
}

// --- Pictures -------------------------------------------------------------

struct PictureCase {
  // Shown by the trace when a comparison fails.
  const char* name;
  std::vector<int16_t> points;
  Viewport clip;
  FillStyle style;
  // Also fixes the size of the screen, so there must be at least one row and all rows must have
  // the same length.
  std::vector<std::string> expected;
};

// Draws on a screen of 0, which prints as '.', so an expected picture shows the background as dots
// outside and inside the viewport alike.
void expect_picture(const PictureCase& pc) {
  SCOPED_TRACE(pc.name);
  Screen s = make_screen(static_cast<int>(pc.expected[0].size()),
                         static_cast<int>(pc.expected.size()), 0);
  fill_polygon(s, pc.clip, pc.points.size() / 2, pc.points.data(), pc.style, kOutline);
  EXPECT_EQ(picture(s), join(pc.expected));
}

// In the self-intersecting loop, scanline 4 is crossed at 1, 4, 8 and 11. Pixel 5 has two
// crossings at or left of it and stays empty, while pixel 9 has three and is filled.
TEST(FillPolygon, Pictures) {
  const PictureCase cases[] = {
      {"triangle: the slanted edge's crossings round up into the fill's right end",
       {1, 1, 13, 1, 1, 9},
       {0, 0, 15, 11},
       kSolid,
       {"................",
        ".ooooooooooooo..",
        ".o#########oo...",
        ".o########o.....",
        ".o######oo......",
        ".o#####o........",
        ".o###oo.........",
        ".o##o...........",
        ".ooo............",
        ".o..............",
        "................",
        "................"}},
      {"rectangle",
       {2, 2, 9, 2, 9, 6, 2, 6},
       {0, 0, 11, 8},
       kSolid,
       {"............",
        "............",
        "..oooooooo..",
        "..o######o..",
        "..o######o..",
        "..o######o..",
        "..oooooooo..",
        "............",
        "............"}},
      {"row profile over a horizontal baseline",
       {2, 9, 2, 5, 5, 3, 8, 6, 11, 2, 11, 9},
       {0, 0, 13, 10},
       kSolid,
       {"..............",
        "..............",
        "...........o..",
        ".....o....oo..",
        "...oo#o...oo..",
        "..o####o.o#o..",
        "..o#####o##o..",
        "..o########o..",
        "..o########o..",
        "..oooooooooo..",
        ".............."}},
      {"self-intersecting loop: the part covered twice stays empty",
       {1, 1, 8, 1, 8, 6, 4, 6, 4, 3, 11, 3, 11, 8, 1, 8},
       {0, 0, 12, 9},
       kSolid,
       {".............",
        ".oooooooo....",
        ".o######o....",
        ".o##oooooooo.",
        ".o##o...o##o.",
        ".o##o...o##o.",
        ".o##ooooo##o.",
        ".o#########o.",
        ".ooooooooooo.",
        "............."}},
      {"pattern aligned to the screen, not to the viewport",
       {0, 0, 12, 0, 12, 4, 0, 4},
       {3, 1, 15, 5},
       {{0x00, 0xFF, 0x80, 0x0F, 0xAA, 0x00, 0x00, 0x00}, kFill, kBack},
       {"................",
        "...ooooooooooooo",
        "...o++++#++++++o",
        "...o####++++###o",
        "...o#+#+#+#+#+#o",
        "...ooooooooooooo",
        "................"}},
  };
  for (const PictureCase& pc : cases) expect_picture(pc);
}

// Shapes without an interior must still draw their outline, and an empty viewport, with right less
// than left, must draw nothing. For the collinear points, both crossings on a scanline fall at the
// same x, so the count stays even and no pixel is filled.
TEST(FillPolygon, DegenerateShapes) {
  const Viewport clip{0, 0, 7, 5};
  const PictureCase cases[] = {
      {"no points",
       {},
       clip,
       kSolid,
       {"........",
        "........",
        "........",
        "........",
        "........",
        "........"}},
      {"one point",
       {3, 2},
       clip,
       kSolid,
       {"........",
        "........",
        "...o....",
        "........",
        "........",
        "........"}},
      {"two points: the segment",
       {1, 1, 6, 3},
       clip,
       kSolid,
       {"........",
        ".oo.....",
        "...oo...",
        ".....oo.",
        "........",
        "........"}},
      {"repeated points",
       {1, 1, 1, 1, 5, 1, 5, 4, 5, 4, 1, 4, 1, 1},
       clip,
       kSolid,
       {"........",
        ".ooooo..",
        ".o###o..",
        ".o###o..",
        ".ooooo..",
        "........"}},
      {"all points on one vertical line: only the outline",
       {3, 5, 3, 2, 3, 4, 3, 1, 3, 5},
       clip,
       kSolid,
       {"........",
        "...o....",
        "...o....",
        "...o....",
        "...o....",
        "...o...."}},
      {"collinear points: no area",
       {0, 0, 2, 1, 6, 3},
       clip,
       kSolid,
       {"o.......",
        ".oo.....",
        "...oo...",
        ".....oo.",
        "........",
        "........"}},
      {"empty viewport",
       {0, 0, 6, 0, 6, 5, 0, 5},
       {4, 3, 3, 2},
       kSolid,
       {"........",
        "........",
        "........",
        "........",
        "........",
        "........"}},
  };
  for (const PictureCase& pc : cases) expect_picture(pc);
}

// --- Lines ----------------------------------------------------------------

struct Line {
  // Ends in the order draw_line takes them, as int so that they can hold the extremes of the
  // 32-bit range.
  int x0, y0, x1, y1;
};

TEST(DrawLine, PixelsInBothDirections) {
  struct Case {
    Line line;
    // The order doesn't matter, as the pixels are painted on a blank screen before comparing.
    std::vector<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      // Exact halves round toward +infinity on the minor axis.
      {{0, 0, 4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {{0, 2, 4, 0}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
      {{1, 0, 3, 4}, {{1, 0}, {2, 1}, {2, 2}, {3, 3}, {3, 4}}},
      {{3, 0, 1, 4}, {{3, 0}, {3, 1}, {2, 2}, {2, 3}, {1, 4}}},
      {{1, 1, 6, 3}, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {{0, 0, 3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{1, 4, 5, 4}, {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},
      {{6, 1, 6, 3}, {{6, 1}, {6, 2}, {6, 3}}},
      {{2, 2, 2, 2}, {{2, 2}}},
  };
  for (const Case& c : cases) {
    // The same pixel list must hold from either end, although exact halves would fall the other
    // way if rounding followed the direction of drawing.
    for (const bool reversed : {false, true}) {
      const Line& l = c.line;
      SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1
                                        << (reversed ? " reversed" : ""));
      Screen s = make_screen(8, 6, 0);
      Screen want = s;
      if (reversed) draw_line(s, whole(s), l.x1, l.y1, l.x0, l.y0, kOutline);
      else draw_line(s, whole(s), l.x0, l.y0, l.x1, l.y1, kOutline);
      // Comparing whole screens catches extra pixels as well as missing ones.
      for (auto [x, y] : c.pixels) want.pixels[static_cast<size_t>(y * want.width + x)] = kOutline;
      EXPECT_EQ(picture(s), picture(want));
    }
  }
}

// Lines whose ends mix small, 16-bit and 32-bit coordinates.
std::vector<Line> random_lines(unsigned seed, size_t count) {
  // A fixed seed repeats the same lines from run to run with the same standard library; the
  // distributions may give other values with a different one.
  std::mt19937 rng(seed);
  auto coordinate = [&]() {
    // The range is chosen anew for each coordinate, so one line can have an end near the screen
    // and the other billions of pixels away.
    switch (rng() % 3) {
      case 0: return std::uniform_int_distribution<int>(-12, 40)(rng);
      case 1: return std::uniform_int_distribution<int>(-32768, 32767)(rng);
      default: return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(rng);
    }
  };
  std::vector<Line> lines;
  for (size_t i = 0; i < count; ++i) {
    // Declarators are evaluated from left to right, so the order of the draws is fixed. As
    // arguments of a function call they could be drawn in another order.
    const int x0 = coordinate(), y0 = coordinate(), x1 = coordinate(), y1 = coordinate();
    lines.push_back({x0, y0, x1, y1});
  }
  return lines;
}

TEST(DrawLine, SameBothWays) {
  // Hand-picked lines, every one crossing the viewport: steep, shallow,
  // exact halves, and ends far outside.
  std::vector<Line> lines = {
      {0, 0, 4, 2},       {0, 2, 4, 0},      {1, 0, 3, 4},          {3, 0, 1, 4},
      {2, 3, 22, 13},     {22, 3, 2, 13},    {5, 1, 7, 17},         {7, 1, 5, 17},
      {0, 0, 23, 1},      {0, 1, 23, 0},     {-40, -7, 61, 30},     {11, -300, 12, 500},
      {-32768, -32768, 32767, 32767},        {-32747, 32767, 32767, -32747},
      {INT_MIN, 5, INT_MAX, 6},              {9, INT_MAX, 10, INT_MIN},
  };
  // Taken before the random lines are added, so that the check for painted pixels below covers
  // just the hand-picked ones. A random line may miss the viewport altogether.
  const size_t picked = lines.size();
  const std::vector<Line> more = random_lines(7, 300);
  lines.insert(lines.end(), more.begin(), more.end());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1);
    Screen forward = make_screen(24, 18, 0);
    Screen backward = forward;
    const Viewport clip{2, 1, 21, 15};
    draw_line(forward, clip, l.x0, l.y0, l.x1, l.y1, kOutline);
    draw_line(backward, clip, l.x1, l.y1, l.x0, l.y0, kOutline);
    EXPECT_EQ(picture(forward), picture(backward));
    if (i < picked) {
      // Two blank screens would compare equal, so this makes sure that the line was drawn at all.
      EXPECT_GT(count_changed(forward, 0), 0u);
    }
  }
}

TEST(DrawLine, ClippedMatchesTheUnclippedRule) {
  struct Case {
    Line line;
    // Whether the line paints a pixel in the viewport. It is read only for the hand-picked cases.
    bool visible;
  };
  // The single points test the inclusive corners: (3, 2) and (20, 14) are the viewport's own
  // corners and show, while (2, 2) lies one column to the left and doesn't.
  std::vector<Case> cases = {
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, true},
      {{INT_MIN, 0, INT_MAX, 10}, true},
      {{INT_MIN + 21, INT_MAX, INT_MAX, INT_MIN + 21}, true},
      {{10, INT_MAX, 11, INT_MIN}, true},
      {{-32768, -32768, 32767, 32767}, true},
      {{-32747, 32767, 32767, -32747}, true},
      {{-32768, 7, 32767, 8}, true},
      {{5, -32768, 6, 32767}, true},
      {{-100, 60, 100, -40}, true},
      {{3, 2, 3, 2}, true},
      {{20, 14, 20, 14}, true},
      {{0, 0, 2, 30}, false},
      {{21, -5, 40, 100}, false},
      {{-1000, -1000, -500, 3000}, false},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false},
      {{INT_MIN, INT_MIN, INT_MIN, INT_MAX}, false},
      {{2, 2, 2, 2}, false},
  };
  const size_t picked = cases.size();
  // The false is a placeholder, since the loop doesn't look at visible from index picked onward.
  for (const Line& l : random_lines(11, 400)) cases.push_back({l, false});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Line& l = cases[i].line;
    SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1);
    // The viewport sits inside a bigger screen; nothing outside it may change.
    Screen got = make_screen(24, 17, kUntouched);
    Screen want = got;
    const Viewport clip{3, 2, 20, 14};
    draw_line(got, clip, l.x0, l.y0, l.x1, l.y1, kOutline);
    model_line(want, clip, l.x0, l.y0, l.x1, l.y1, kOutline);
    EXPECT_EQ(picture(got), picture(want));
    if (i < picked) {
      // Guards against both sides agreeing on an empty picture, and against a line that should
      // miss the viewport but doesn't.
      EXPECT_EQ(count_changed(got, kUntouched) > 0, cases[i].visible);
    }
  }
}

// --- Polygons against the rule ---------------------------------------------

std::vector<int16_t> random_polygon(std::mt19937& rng, size_t max_points, int lo, int hi) {
  // Starts at one point, so single points and segments turn up among the random polygons.
  const size_t n = std::uniform_int_distribution<size_t>(1, max_points)(rng);
  std::uniform_int_distribution<int> coordinate(lo, hi);
  std::vector<int16_t> points;
  // Two values a point, x then y. The caller's lo and hi have to fit in 16 bits, or the cast would
  // change them.
  for (size_t i = 0; i < 2 * n; ++i) points.push_back(static_cast<int16_t>(coordinate(rng)));
  return points;
}

// Fill and background colours stay distinct, so a pattern bit read from the wrong place shows as
// '#' against '+'. Each row takes the low byte of one draw.
FillStyle random_style(std::mt19937& rng) {
  FillStyle style{{}, kFill, kBack};
  for (uint8_t& row : style.pattern) row = static_cast<uint8_t>(rng());
  return style;
}

TEST(FillPolygon, ViewportOnlyCutsTheFullDrawing) {
  // The same polygons drawn through a small viewport and on a big screen
  // where nothing is cut. The offset between the two is a multiple of 8, so
  // the pattern falls on the same pixels.
  std::mt19937 rng(3);
  const Viewport small_clip{5, 3, 28, 18};
  // A point p lands at left + p on the small screen, and at p + left + 72 on the big one, whose
  // viewport starts at 0. The offset is thus 72 = 9 * 8 on both axes. Coordinates from -25 to 50
  // become 52 to 127 in x and 50 to 125 in y, well inside 200, so nothing is cut there.
  const int shift_x = small_clip.left + 72, shift_y = small_clip.top + 72;
  for (int round = 0; round < 300; ++round) {
    std::vector<int16_t> points = random_polygon(rng, 12, -25, 50);
    const FillStyle style = random_style(rng);
    SCOPED_TRACE(round);
    Screen small = make_screen(34, 22, kUntouched);
    fill_polygon(small, small_clip, points.size() / 2, points.data(), style, kOutline);

    std::vector<int16_t> moved = points;
    for (size_t i = 0; i < moved.size(); i += 2) {
      moved[i] = static_cast<int16_t>(moved[i] + shift_x);
      moved[i + 1] = static_cast<int16_t>(moved[i + 1] + shift_y);
    }
    Screen big = make_screen(200, 200, kUntouched);
    fill_polygon(big, whole(big), moved.size() / 2, moved.data(), style, kOutline);

    // Pixels outside the small viewport keep kUntouched, so the comparison also fails if the
    // clipped drawing writes beyond it.
    Screen want = make_screen(34, 22, kUntouched);
    for (int y = small_clip.top; y <= small_clip.bottom; ++y)
      for (int x = small_clip.left; x <= small_clip.right; ++x)
        want.pixels[static_cast<size_t>(y * want.width + x)] =
            big.at(x - small_clip.left + shift_x, y - small_clip.top + shift_y);
    // Stops at the first round that differs, whose number is in the trace, as later rounds would
    // print many more pictures.
    ASSERT_EQ(picture(small), picture(want));
  }
}

TEST(FillPolygon, FarVerticesMatchTheRule) {
  struct Case {
    const char* name;
    std::vector<int16_t> points;
    Viewport clip;
  };
  const Viewport clip{3, 2, 20, 14};
  std::vector<Case> cases = {
      {"triangle over the whole range", {-32768, -32768, 32767, 0, -32768, 32767}, clip},
      {"sliver through the viewport", {-32768, -32768, 32767, 32767, 32767, 32766}, clip},
      {"corners at the extremes", {-32768, -32768, 32767, -32768, 32767, 32767, -32768, 32767},
       clip},
      {"bow tie crossing in the viewport",
       {-32768, -32768, 32767, 32767, 32767, -32768, -32768, 32767},
       clip},
      {"zig-zag left of the viewport",
       {-30000, -100, -20000, 3, -30000, 5, -20000, 9, -32768, 200},
       clip},
      {"far right and far left", {-32768, 4, 32767, 6, 32767, 12, -32768, 8}, clip},
      {"vertical stroke across the range", {10, 32767, 10, -32768, 10, 0, 10, 32767}, clip},
      {"viewport in a corner of the screen", {-5, -5, 30, 2, 7, 40}, {0, 0, 9, 7}},
  };
  std::mt19937 rng(5);
  // Mixes the ends of the 16-bit range with places near the viewport, which is 18 columns by 13
  // scanlines: 0 is its first column and 17 its last, and -3 and 25 fall just outside. Steep,
  // shallow and nearly level edges all come from this short list.
  const int16_t far[] = {-32768, -32767, -20000, -3, 0, 6, 11, 17, 25, 30000, 32766, 32767};
  for (int round = 0; round < 150; ++round) {
    Case c{"random far vertices", {}, clip};
    const size_t n = std::uniform_int_distribution<size_t>(1, 9)(rng);
    // Picking from a few values makes repeated points and vertical or level edges common, which
    // evenly spread coordinates would seldom give.
    for (size_t i = 0; i < 2 * n; ++i) c.points.push_back(far[rng() % std::size(far)]);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FillStyle style = random_style(rng);
    Screen got = make_screen(24, 17, kUntouched);
    Screen want = got;
    fill_polygon(got, c.clip, c.points.size() / 2, c.points.data(), style, kOutline);
    model_polygon(want, c.clip, c.points, style, kOutline);
    ASSERT_EQ(picture(got), picture(want));
  }
}

TEST(FillPolygon, TangledEdgesMatchTheRule) {
  // Polygons whose edges cross one another, so that the order of the
  // crossings along a scanline keeps changing, on a screen wide enough to
  // show the fill between the outlines.
  std::mt19937 rng(13);
  std::vector<std::vector<int16_t>> polygons;
  // Random points: a tangle.
  polygons.emplace_back();
  // Gives 150 points from -10 to 79. The subtraction is unsigned and wraps for draws below 10, and
  // the cast brings it back: a draw of 3 ends as -7.
  for (int i = 0; i < 300; ++i) polygons.back().push_back(static_cast<int16_t>(rng() % 90 - 10));
  // Two hubs on the top row and spokes to random places on the bottom row,
  // visited hub, spoke, other hub, spoke, ...: just below the hubs, the edges
  // that met there spread out in a shuffled order.
  polygons.emplace_back();
  // The count has to be odd: a pixel inside all 61 triangles is filled, but inside an even number
  // of them it would be empty and the middle would show nothing.
  for (int i = 0; i < 61; ++i) {
    const int16_t spoke = static_cast<int16_t>(rng() % 110);
    for (const int16_t v : {int16_t(i % 2 == 0 ? 0 : 109), int16_t(0), spoke, int16_t(44)})
      polygons.back().push_back(v);
  }
  // Back to the second hub, so that each of the 61 spokes joins both hubs and
  // the middle, inside all 61 triangles, is filled.
  polygons.back().push_back(109);
  polygons.back().push_back(0);
  for (const std::vector<int16_t>& points : polygons) {
    const FillStyle style = random_style(rng);
    // The hub polygon's columns 0 to 109 land on 2 to 111 and its rows 0 to 44 on 1 to 45, so it
    // fits whole, while the tangle's negative points are cut at the left and top.
    const Viewport clip{2, 1, 113, 46};
    Screen got = make_screen(116, 48, kUntouched);
    Screen want = got;
    fill_polygon(got, clip, points.size() / 2, points.data(), style, kOutline);
    model_polygon(want, clip, points, style, kOutline);
    EXPECT_EQ(picture(got), picture(want));
  }
}

TEST(FillPolygon, LongestRowMatchesTheRule) {
  // 32767 profile vertices and the two baseline ends, spread over the whole
  // 16-bit range of x, most of them far outside the screen.
  std::mt19937 rng(9);
  std::vector<int16_t> points = {-32768, 30};
  for (int i = 0; i < 32767; ++i) {
    // A step of 2 spans the range without overflow: the last vertex, i = 32766, is at 32764.
    points.push_back(static_cast<int16_t>(-32768 + 2 * i));
    // Heights run from the baseline at 30 up to -14, so some peaks rise above the viewport and are
    // cut.
    points.push_back(static_cast<int16_t>(30 - static_cast<int>(rng() % 45)));
  }
  points.push_back(32766);
  points.push_back(30);
  // In the first viewport the baseline falls on scanline 30 and shows; in the second it falls on 6
  // + 30 = 36, below the bottom at 25, so the fill runs off the lower edge.
  for (const Viewport& clip : {Viewport{0, 0, 39, 31}, Viewport{4, 6, 30, 25}}) {
    Screen got = make_screen(40, 32, kUntouched);
    Screen want = got;
    fill_polygon(got, clip, points.size() / 2, points.data(), kSolid, kOutline);
    model_polygon(want, clip, points, kSolid, kOutline);
    EXPECT_EQ(picture(got), picture(want));
    EXPECT_GT(count_changed(got, kUntouched), 0u);
  }
}

// Row profiles, the viewer's shape, are filled by columns: screens whose
// width is or is not a multiple of the 16-column blocks, viewports anywhere
// on them, profiles above, below and across their baseline, level, steep
// and far-off edges, and patterned fills.
TEST(FillPolygon, RowProfilesMatchTheRule) {
  std::mt19937 rng(17);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    // About a quarter of the screens are sure to have a width that is a multiple of 16, which a
    // free choice from 3 to 70 would seldom hit.
    const int width = pick(0, 3) == 0 ? 16 * pick(1, 4) : pick(3, 70);
    const int height = pick(3, 30);
    // Right and bottom are set afterwards, as their ranges start at the left and top chosen here.
    // The viewport is therefore never empty and always inside the screen.
    Viewport clip{pick(0, width - 1), pick(0, height - 1), 0, 0};
    clip.right = pick(clip.left, width - 1);
    clip.bottom = pick(clip.top, height - 1);
    if (round % 4 == 0) clip = {0, 0, width - 1, height - 1};

    // A far-off case now and then: a vertex or the baseline out at the ends
    // of the 16-bit range.
    const bool far = round % 10 == 9;
    const auto y_value = [&] {
      return static_cast<int16_t>(far && pick(0, 3) == 0 ? (pick(0, 1) ? 32767 : -32768)
                                                         : pick(-8, height + 8));
    };
    // Drawn like any height, so the baseline can lie within the profile, beyond it, or off the
    // screen.
    const int16_t base = y_value();
    // Kept as int, because a far step can carry it past 32767 before the loop tests it.
    int x = far && pick(0, 1) ? -32768 + pick(0, 5) : pick(-20, width);
    // The first baseline end has the same x as the first profile vertex, pushed next, so the left
    // side is vertical.
    std::vector<int16_t> points = {static_cast<int16_t>(x), base};
    const int columns = pick(1, 40);
    for (int c = 0; c < columns && x <= 32767; ++c) {
      points.push_back(static_cast<int16_t>(x));
      // Now and then repeats the height before, for a level edge. With x just pushed, size() - 2
      // is the previous y. For c = 0 that would be the baseline, so the first vertex always draws
      // its own.
      points.push_back(pick(0, 5) == 0 && c > 0 ? points[points.size() - 2] : y_value());
      // The step is at least 1, so the profile's x values strictly rise.
      x += far && pick(0, 4) == 0 ? pick(1000, 30000) : pick(1, 7);
    }
    // Here size() - 2 is the last vertex's x, so the right side is vertical too.
    points.push_back(points[points.size() - 2]);
    points.push_back(base);
    // Makes sure the generator built the shape meant for fill_row_profile, which is called
    // directly below.
    ASSERT_TRUE(is_row_profile(points.size() / 2, points.data()));

    const FillStyle style = round % 3 == 0 ? kSolid : random_style(rng);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << width << " x " << height);
    // The interior alone, where the outline would hide a fault at its
    // edges, and the whole drawing.
    Screen got = make_screen(width, height, kUntouched);
    Screen want = got;
    fill_row_profile(got, clip, points.size() / 2, points.data(), style);
    model_interior(want, clip, points, style);
    ASSERT_EQ(picture(got), picture(want));
    fill_polygon(got, clip, points.size() / 2, points.data(), style, kOutline);
    model_polygon(want, clip, points, style, kOutline);
    ASSERT_EQ(picture(got), picture(want));
  }
}

}  // namespace

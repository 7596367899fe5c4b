// The rasteriser fed any polygon (any count, any 16-bit coordinates, any
// pattern and colours) or any line (any 32-bit ends), on screens of several
// sizes with a viewport anywhere inside.
//
// What must hold: nothing outside the viewport changes, nothing outside the
// shape's bounding box changes, and what changes takes the shape's colours;
// every vertex in the viewport is outlined; the viewport's pixels are those
// of the same drawing on a larger screen, cropped; a line is the same either
// way round; and on small screens every pixel is what the drawing rules,
// stated pixel by pixel, make it. A stack of row profiles and rows of no
// width, held and drawn front to back, leaves every pixel as drawing them
// one by one in painter's order does, on one thread and on several.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "check.h"
#include "graphics/raster/raster.h"
#include "graphics/screen.h"
#include "graphics/raster/stacked_rows.h"

namespace {

__extension__ typedef __int128 Wide;

// Not a colour, so that every pixel drawn shows as a change.
constexpr uint8_t kUntouched = 0xEE;

struct Size {
  int width;
  int height;
};
constexpr Size kSizes[] = {{1, 1},   {2, 3},    {8, 8},     {17, 11},
                           {40, 30}, {64, 48},  {320, 200}, {640, 480}};

Screen blank(int width, int height) {
  Screen s;
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<size_t>(width) * height, kUntouched);
  return s;
}

bool is_empty(const Viewport& v) { return v.right < v.left || v.bottom < v.top; }

bool inside(const Viewport& v, int64_t x, int64_t y) {
  return x >= v.left && x <= v.right && y >= v.top && y <= v.bottom;
}

// An inclusive box in screen pixels.
struct Box {
  int64_t left, top, right, bottom;
};

Wide floor_div(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The line rule pixel by pixel: stepped along the major axis (x when
// |dx| >= |dy|) from the end with the smaller major coordinate, the minor
// coordinate the exact value rounded to nearest, a half toward +infinity.
// Only the pixels in the viewport are set.
void model_line(Screen& s, const Viewport& v, int64_t ax, int64_t ay, int64_t bx, int64_t by,
                uint8_t colour) {
  if (is_empty(v))
    return;
  int64_t dx = bx - ax;
  int64_t dy = by - ay;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  if (x_major ? dx < 0 : dy < 0) {
    std::swap(ax, bx);
    std::swap(ay, by);
    dx = -dx;
    dy = -dy;
  }
  const int64_t maj0 = x_major ? ax : ay;
  const int64_t min0 = x_major ? ay : ax;
  const int64_t dmaj = x_major ? dx : dy;
  const int64_t dmin = x_major ? dy : dx;
  const int64_t lo = x_major ? v.left : v.top;
  const int64_t hi = x_major ? v.right : v.bottom;
  for (int64_t t = std::max<int64_t>(0, lo - maj0); t <= std::min(dmaj, hi - maj0); ++t) {
    const int64_t minor =
        dmaj == 0 ? min0 : min0 + static_cast<int64_t>(floor_div(Wide{2} * dmin * t + dmaj, Wide{2} * dmaj));
    const int64_t x = x_major ? maj0 + t : minor;
    const int64_t y = x_major ? minor : maj0 + t;
    if (inside(v, x, y))
      s.pixels[static_cast<size_t>(y * s.width + x)] = colour;
  }
}

// The polygon rule pixel by pixel: the interior by the even-odd rule, a pixel
// inside when an odd number of the edges crossing its scanline cross at or
// left of its centre, in the pattern fixed to the screen; then the outline.
void model_polygon(Screen& s, const Viewport& v, const std::vector<int16_t>& p,
                   const FillStyle& style, uint8_t outline) {
  const size_t n = p.size() / 2;
  if (n == 0 || is_empty(v))
    return;
  for (int64_t y = v.top; y <= v.bottom; ++y)
    for (int64_t x = v.left; x <= v.right; ++x) {
      const int64_t u = x - v.left;
      const int64_t w = y - v.top;
      bool odd = false;
      for (size_t i = 0; i < n; ++i) {
        const size_t j = i + 1 == n ? 0 : i + 1;
        int64_t xa = p[2 * i], ya = p[2 * i + 1], xb = p[2 * j], yb = p[2 * j + 1];
        if (ya > yb) {
          std::swap(xa, xb);
          std::swap(ya, yb);
        }
        if (!(ya <= w && w < yb))
          continue;
        const int64_t dy = yb - ya;
        if (xa * dy + (w - ya) * (xb - xa) <= u * dy)
          odd = !odd;
      }
      if (odd) {
        const bool set = style.pattern[y & 7] & (0x80 >> (x & 7));
        s.pixels[static_cast<size_t>(y * s.width + x)] = set ? style.fill_colour : style.back_colour;
      }
    }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + 1 == n ? 0 : i + 1;
    model_line(s, v, v.left + p[2 * i], v.top + p[2 * i + 1], v.left + p[2 * j],
               v.top + p[2 * j + 1], outline);
  }
}

// Nothing outside the viewport or the box changed, and what changed took
// one of the colours.
void check_changes(const Screen& s, const Viewport& v, const Box& box,
                   std::initializer_list<uint8_t> colours) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint8_t c = s.at(x, y);
      if (c == kUntouched)
        continue;
      FUZZ_CHECK(inside(v, x, y));
      FUZZ_CHECK(x >= box.left && x <= box.right && y >= box.top && y <= box.bottom);
      FUZZ_CHECK(std::find(colours.begin(), colours.end(), c) != colours.end());
    }
}

// The viewport's pixels of `drawn` against those of `big` from (bx, by).
void check_same_region(const Screen& drawn, const Viewport& v, const Screen& big, int bx, int by) {
  for (int y = v.top; y <= v.bottom; ++y)
    for (int x = v.left; x <= v.right; ++x)
      FUZZ_CHECK(drawn.at(x, y) == big.at(bx + x - v.left, by + y - v.top));
}

// How far the larger screen reaches past the viewport on its right and bottom.
constexpr int kMargin = 13;

// Any pattern and colours.
FillStyle consume_style(FuzzedDataProvider& in) {
  FillStyle style{};
  for (uint8_t& row : style.pattern)
    row = in.ConsumeIntegral<uint8_t>();
  style.fill_colour = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  style.back_colour = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  return style;
}

void check_polygon(FuzzedDataProvider& in, const Size& size, const Viewport& v) {
  const FillStyle style = consume_style(in);
  const uint8_t outline = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  // Coordinates anywhere in 16 bits, near the screen, or each point either.
  const int spread = in.ConsumeIntegralInRange(0, 2);
  size_t n = in.ConsumeIntegralInRange<size_t>(0, 3000);
  n = std::min(n, in.remaining_bytes() / 2 + 4);
  std::vector<int16_t> p(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const bool near = spread == 1 || (spread == 2 && in.ConsumeBool());
    for (int k = 0; k < 2; ++k) {
      const int extent = k == 0 ? size.width : size.height;
      p[2 * i + k] = near ? static_cast<int16_t>(in.ConsumeIntegralInRange(-9, extent + 8))
                          : in.ConsumeIntegral<int16_t>();
    }
  }

  // Now and then the viewer's shape, a row profile: the points between the
  // first and the last strictly left to right, closed by a vertical at each
  // end down to the first point's height, which the fill takes by columns.
  if (n >= 3 && in.ConsumeBool()) {
    size_t last = 1;
    for (size_t i = 2; i + 1 < n; ++i) {
      const int x = p[2 * last] + 1 + (p[2 * i] & (spread == 0 ? 0x3FFF : 7));
      if (x > INT16_MAX)
        break;
      p[2 * ++last] = static_cast<int16_t>(x);
      p[2 * last + 1] = p[2 * i + 1];
    }
    n = last + 2;
    p.resize(2 * n);
    p[0] = p[2];
    p[2 * n - 2] = p[2 * n - 4];
    p[2 * n - 1] = p[1];
  }

  Screen s = blank(size.width, size.height);
  fill_polygon(s, v, n, p.data(), style, outline);
  if (n == 0) {
    check_changes(s, v, {0, 0, -1, -1}, {});
    return;
  }
  Box box{p[0], p[1], p[0], p[1]};
  for (size_t i = 0; i < n; ++i) {
    box.left = std::min<int64_t>(box.left, p[2 * i]);
    box.right = std::max<int64_t>(box.right, p[2 * i]);
    box.top = std::min<int64_t>(box.top, p[2 * i + 1]);
    box.bottom = std::max<int64_t>(box.bottom, p[2 * i + 1]);
  }
  box = {box.left + v.left, box.top + v.top, box.right + v.left, box.bottom + v.top};
  check_changes(s, v, box, {style.fill_colour, style.back_colour, outline});
  for (size_t i = 0; i < n; ++i) {
    const int64_t x = v.left + p[2 * i], y = v.top + p[2 * i + 1];
    if (inside(v, x, y))
      FUZZ_CHECK(s.at(static_cast<int>(x), static_cast<int>(y)) == outline);
  }
  if (is_empty(v))
    return;

  // The larger screen: the same one reaching further right and down, the
  // points moved by the viewport's corner so that they land on the same
  // pixels. Where that would take a point out of 16 bits, the larger screen
  // starts at the viewport's corner instead, with the pattern turned to
  // match the screen's, which it is fixed to.
  const auto fits = [](int64_t c) { return c >= INT16_MIN && c <= INT16_MAX; };
  bool movable = true;
  for (size_t i = 0; i < n; ++i)
    movable = movable && fits(p[2 * i] + int64_t{v.left}) && fits(p[2 * i + 1] + int64_t{v.top});
  const int ox = movable ? v.left : 0;
  const int oy = movable ? v.top : 0;
  Screen big = blank(ox + (v.right - v.left + 1) + kMargin, oy + (v.bottom - v.top + 1) + kMargin);
  std::vector<int16_t> moved(p);
  FillStyle turned = style;
  if (movable) {
    for (size_t i = 0; i < n; ++i) {
      moved[2 * i] = static_cast<int16_t>(p[2 * i] + ox);
      moved[2 * i + 1] = static_cast<int16_t>(p[2 * i + 1] + oy);
    }
  } else {
    for (int row = 0; row < 8; ++row) {
      const uint8_t from = style.pattern[(row + v.top) & 7];
      uint8_t bits = 0;
      for (int i = 0; i < 8; ++i)
        if (from & (0x80 >> ((i + v.left) & 7)))
          bits = static_cast<uint8_t>(bits | (0x80 >> i));
      turned.pattern[row] = bits;
    }
  }
  fill_polygon(big, {0, 0, big.width - 1, big.height - 1}, n, moved.data(), turned, outline);
  check_same_region(s, v, big, ox, oy);

  const int64_t pixels = int64_t{v.right - v.left + 1} * (v.bottom - v.top + 1);
  if (pixels * static_cast<int64_t>(n) <= (1 << 18)) {
    Screen model = blank(size.width, size.height);
    model_polygon(model, v, p, style, outline);
    FUZZ_CHECK(model.pixels == s.pixels);
  }
}

void check_line(FuzzedDataProvider& in, const Size& size, const Viewport& v) {
  const uint8_t colour = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  const bool near = in.ConsumeBool();
  int c[4];
  for (int k = 0; k < 4; ++k) {
    const int extent = k % 2 == 0 ? size.width : size.height;
    c[k] = near ? in.ConsumeIntegralInRange(-40, extent + 40) : in.ConsumeIntegral<int>();
  }
  Screen s = blank(size.width, size.height);
  draw_line(s, v, c[0], c[1], c[2], c[3], colour);
  const Box box{std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]),
                std::max(c[1], c[3])};
  check_changes(s, v, box, {colour});
  for (int k = 0; k < 4; k += 2)
    if (inside(v, c[k], c[k + 1]))
      FUZZ_CHECK(s.at(c[k], c[k + 1]) == colour);

  Screen back = blank(size.width, size.height);
  draw_line(back, v, c[2], c[3], c[0], c[1], colour);
  FUZZ_CHECK(back.pixels == s.pixels);
  if (is_empty(v))
    return;

  // On a larger screen, with the viewport at its top left and the ends moved
  // to land on the same pixels, where they can be.
  const auto fits = [](int64_t x) {
    return x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max();
  };
  Screen big = blank(v.right - v.left + 1 + 2 * kMargin, v.bottom - v.top + 1 + 2 * kMargin);
  int64_t moved[4];
  bool movable = true;
  for (int k = 0; k < 4; ++k) {
    moved[k] = int64_t{c[k]} - (k % 2 == 0 ? v.left : v.top) + kMargin;
    movable = movable && fits(moved[k]);
  }
  if (movable) {
    draw_line(big, {0, 0, big.width - 1, big.height - 1}, static_cast<int>(moved[0]),
              static_cast<int>(moved[1]), static_cast<int>(moved[2]), static_cast<int>(moved[3]),
              colour);
    check_same_region(s, v, big, kMargin, kMargin);
  }

  if (int64_t{v.right - v.left + 1} * (v.bottom - v.top + 1) <= (1 << 16)) {
    Screen model = blank(size.width, size.height);
    model_line(model, v, c[0], c[1], c[2], c[3], colour);
    FUZZ_CHECK(model.pixels == s.pixels);
  }
}

// A row of the viewer's kind: a profile closed down to its baseline, its
// columns evenly spaced or not, or a row of no width.
std::vector<int16_t> stacked_row(FuzzedDataProvider& in, const Size& size) {
  const bool near = in.ConsumeBool();
  const auto coordinate = [&](int extent) {
    return near ? static_cast<int16_t>(in.ConsumeIntegralInRange(-9, extent + 8))
                : in.ConsumeIntegral<int16_t>();
  };
  const int16_t base = coordinate(size.height);
  int x = coordinate(size.width);
  std::vector<int16_t> p = {static_cast<int16_t>(x), base};
  const size_t columns = in.ConsumeIntegralInRange<size_t>(0, 200);
  if (in.ConsumeBool()) {
    for (size_t c = 0; c < columns % 6; ++c) {
      p.push_back(static_cast<int16_t>(x));
      p.push_back(coordinate(size.height));
    }
    return p;
  }
  const int even = in.ConsumeBool() ? in.ConsumeIntegralInRange(1, near ? 9 : 20000) : 0;
  for (size_t c = 0; c < columns + 1 && x <= INT16_MAX; ++c) {
    p.push_back(static_cast<int16_t>(x));
    p.push_back(coordinate(size.height));
    x += even ? even : in.ConsumeIntegralInRange(1, near ? 9 : 20000);
  }
  p.push_back(p[p.size() - 2]);
  p.push_back(base);
  return p;
}

void check_stack(FuzzedDataProvider& in, const Size& size, const Viewport& v) {
  const FillStyle style = consume_style(in);
  const uint8_t outline = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  const unsigned threads = in.ConsumeIntegralInRange(0, 3);
  std::vector<std::vector<int16_t>> rows(in.ConsumeIntegralInRange<size_t>(1, 40));
  for (std::vector<int16_t>& p : rows)
    p = stacked_row(in, size);

  // What the screen held before: untouched, or colours of any kind.
  Screen painted = blank(size.width, size.height);
  for (uint8_t& c : painted.pixels)
    if (in.remaining_bytes() > 0 && in.ConsumeBool())
      c = in.ConsumeIntegralInRange<uint8_t>(0, 15);
  Screen stacked = painted;

  StackedRows held;
  for (const std::vector<int16_t>& p : rows) {
    const size_t n = p.size() / 2;
    FUZZ_CHECK(StackedRows::holds(n, p.data()));
    FUZZ_CHECK(held.joins(v, style, outline, n));
    FUZZ_CHECK(held.push(v, style, outline, n, p.data()));
    fill_polygon(painted, v, n, p.data(), style, outline);
  }
  held.draw(stacked, threads);
  FUZZ_CHECK(held.empty());
  FUZZ_CHECK(stacked.pixels == painted.pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int kind = in.ConsumeIntegralInRange(0, 2);
  const Size screen = kSizes[in.ConsumeIntegralInRange<size_t>(0, std::size(kSizes) - 1)];
  // Any viewport inside the screen, an empty one included.
  Viewport v;
  v.left = in.ConsumeIntegralInRange(0, screen.width - 1);
  v.right = in.ConsumeIntegralInRange(v.left - 1, screen.width - 1);
  v.top = in.ConsumeIntegralInRange(0, screen.height - 1);
  v.bottom = in.ConsumeIntegralInRange(v.top - 1, screen.height - 1);
  if (kind == 0)
    check_polygon(in, screen, v);
  else if (kind == 1)
    check_line(in, screen, v);
  else
    check_stack(in, screen, v);
  return 0;
}

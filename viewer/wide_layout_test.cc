#include "wide_layout.h"

#include <gtest/gtest.h>
#include <cmath>

#include "row_layout.h"

namespace {

struct Case {
  int16_t maxx, maxy, rows, columns;
  float scale;
};

// On every screen the program chooses, and at the answers people give, the
// wide layout is the 16-bit one.
TEST(WideLayout, IsTheScreensLayoutWhereThatFits) {
  const Case cases[] = {
      {639, 479, 100, 100, 1.0f},    {919, 689, 344, 403, 1.0f},  {2667, 2000, 1000, 1000, 1.0f},
      {8003, 6002, 3000, 3000, 1.0f}, {639, 479, 100, 100, 2.0f}, {639, 479, 100, 100, 0.5f},
      {1335, 1001, 500, 7, 1.0f},     {8191, 6143, 2, 32767, 1.0f}, {639, 479, 1, 1, 1.0f / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxx << "x" << c.maxy << " " << c.columns << "x" << c.rows
                                    << " scale " << c.scale);
    const SurfaceLayout narrow = lay_out_surface(c.maxx, c.maxy, c.rows, c.columns, c.scale);
    const WideLayout wide = lay_out_wide(c.maxx, c.maxy, c.rows, c.columns, c.scale);
    EXPECT_EQ(wide.shift, narrow.shift);
    EXPECT_EQ(wide.stepx, narrow.stepx);
    EXPECT_EQ(wide.stepy, narrow.stepy);
  }
}

// Beyond 32767 the steps go on growing instead of wrapping.
TEST(WideLayout, GrowsPastSixteenBits) {
  const WideLayout l = lay_out_wide(80039, 60029, 3000, 3000, 1.0f);
  EXPECT_EQ(l.shift, 20009);  // 60029 / 3
  EXPECT_EQ(l.stepx, 13);     // 80039 div 3000 = 26, halved
  EXPECT_EQ(l.stepy, 10);     // 60029 div 3000 = 20, halved
  const WideLayout far = lay_out_wide(int64_t{1} << 40, int64_t{3} << 38, 100, 100, 1.0f);
  EXPECT_EQ(far.stepx, (int64_t{1} << 40) / 100 / 2);
}

TEST(WideLayout, UnwrappedOnlyWhereEveryCoordinateFits) {
  EXPECT_TRUE(lays_out_unwrapped(639, 479, 100, 100, 1.0f, 1.05f));
  EXPECT_TRUE(lays_out_unwrapped(8003, 6002, 3000, 3000, 1.0f, 1.05f));
  // Answer 100: each row 100 times further on, far beyond 16 bits.
  EXPECT_FALSE(lays_out_unwrapped(639, 479, 100, 100, 0.01f, 1.05f));
  // Heights beyond them alone.
  EXPECT_FALSE(lays_out_unwrapped(639, 479, 100, 100, 1.0f, 500.0f));
  // A negative answer draws backwards; none, or one not a number, nothing.
  EXPECT_FALSE(lays_out_unwrapped(639, 479, 100, 100, -1.0f, 1.05f));
  EXPECT_FALSE(lays_out_unwrapped(639, 479, 100, 100, 0.0f, 1.05f));
  EXPECT_FALSE(lays_out_unwrapped(639, 479, 100, 100, 1.0f, std::nanf("")));
}

}  // namespace

#include "picture_title.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureTitle, NameSizeAndRange) {
  EXPECT_EQ(picture_title("ripple.dat", 100, 100, -0.9999902L, 0.9999989L),
            "zelto - ripple.dat (100 x 100, -0.99999 to 0.999999)");
  // Columns first, as the file gives them; a flat grid's one value twice.
  EXPECT_EQ(picture_title("dem.dat", 403, 344, 12, 1250.5L), "zelto - dem.dat (403 x 344, 12 to 1250.5)");
  EXPECT_EQ(picture_title("f", 1, 1, 3.4e38L, 3.4e38L), "zelto - f (1 x 1, 3.4e+38 to 3.4e+38)");
  // A name of any length is kept whole.
  const std::string longest(4000, 'a');
  EXPECT_EQ(picture_title(longest, 32767, 32767, -1, 1),
            "zelto - " + longest + " (32767 x 32767, -1 to 1)");
}

}  // namespace

#include "scale_answer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(ScaleAnswer, KeptAsTheReciprocal) {
  struct Case {
    float answer, scale;
  };
  const Case cases[] = {
      {1.0f, 1.0f}, {0.5f, 2.0f}, {2.0f, 0.5f}, {-4.0f, -0.25f}, {0.1f, 10.0f}, {1e15f, 1e-15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::optional<float> scale = scale_for_answer(c.answer, 8191);
    ASSERT_TRUE(scale.has_value());
    EXPECT_EQ(*scale, c.scale);
  }
}

TEST(ScaleAnswer, RefusedWhenNoPictureCanBeDrawn) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float answer : {0.0f, -0.0f, inf, -inf, std::nanf(""),
                       1e-39f,   // its reciprocal is beyond the floats
                       3e15f,    // the sizes' quotients reach 2^63 on a wide screen
                       -1e20f, 3.4e38f}) {
    SCOPED_TRACE(answer);
    EXPECT_FALSE(scale_for_answer(answer, 8191).has_value());
  }
}

TEST(ScaleAnswer, LimitFollowsTheScreen) {
  // 3e15 is too large for 8191 pixels across, not for 639.
  EXPECT_TRUE(scale_for_answer(3e15f, 639).has_value());
}

// The sizes that the refusal names are taken, with either sign, and a
// little beyond either is not: the text tells the truth about the rule.
TEST(ScaleAnswer, RefusalNamesTheSizesTaken) {
  const char* text = std::strstr(kScaleRefusal, "from ");
  ASSERT_NE(text, nullptr);
  char* end = nullptr;
  const float smallest = std::strtof(text + 5, &end);
  ASSERT_EQ(std::strncmp(end, " to ", 4), 0);
  const float largest = std::strtof(end + 4, &end);
  ASSERT_STREQ(end, "\n");
  for (float sign : {1.0f, -1.0f}) {
    EXPECT_TRUE(scale_for_answer(sign * smallest, 8191).has_value());
    EXPECT_TRUE(scale_for_answer(sign * largest, 8191).has_value());
    EXPECT_FALSE(scale_for_answer(sign * smallest * 0.999f, 8191).has_value());
    EXPECT_FALSE(scale_for_answer(sign * largest * 1.001f, 8191).has_value());
  }
}

}  // namespace

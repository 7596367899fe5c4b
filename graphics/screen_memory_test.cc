#include "screen_memory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Small and big screens, those of a few megabytes and more cleared first on
// several threads and the biggest asked for in huge pages, come all of
// colour 0 and of the size asked for.
TEST(ScreenMemory, NewPixelsAreAllColourZero) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{640} * 480, size_t{2668} * 2001 + 1,
                       size_t{8004} * 6003}) {
    SCOPED_TRACE(count);
    const std::vector<uint8_t> pixels = new_screen_pixels(count);
    ASSERT_EQ(pixels.size(), count);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }));
  }
}

}  // namespace

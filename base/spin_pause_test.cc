/*
 * Counts looks at the predicate to pin down when spin_until stops, on success and on timeout.
 */
#include "spin_pause.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(SpinUntil, StopsAtTheFirstLookThatFindsItReady) {
  // 31, 32 and 33 straddle the end of a 32-look batch, where the clock is checked.
  for (int ready_at : {1, 2, 31, 32, 33, 100, 1000}) {
    int looks = 0;
    EXPECT_TRUE(spin_until([&] { return ++looks == ready_at; }, std::chrono::seconds(30)));
    EXPECT_EQ(looks, ready_at);
  }
}

TEST(SpinUntil, GivesUpWhenTheTimeIsOut) {
  int looks = 0;
  // Even with no time, a batch of 32 looks and a last one are made.
  EXPECT_FALSE(spin_until([&] { return ++looks < 0; }, std::chrono::nanoseconds(0)));
  EXPECT_GE(looks, 1);
  EXPECT_FALSE(spin_until([] { return false; }));
}

#include "batches_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/parts.h"

namespace {

// Batch b's slot holds b in every byte; what is taken is checked there and
// then, before the slot can be made again.
struct Recorder {
  std::vector<size_t> taken;
  std::vector<std::atomic<int>> made;
  bool slots_right = true;
  explicit Recorder(size_t count) : made(count) {}
  MakeBatch make(size_t bytes, std::chrono::microseconds pause = {}) {
    return [this, bytes, pause](size_t b, uint8_t* slot) {
      if (pause.count()) std::this_thread::sleep_for(pause);
      std::memset(slot, static_cast<int>(b & 0xFF), bytes);
      made[b].fetch_add(1);
    };
  }
  TakeBatch take(size_t bytes, size_t stop_at = SIZE_MAX,
                 std::chrono::microseconds pause = {}) {
    return [this, bytes, stop_at, pause](size_t b, const uint8_t* slot) {
      if (pause.count()) std::this_thread::sleep_for(pause);
      for (size_t i = 0; i < bytes; ++i) slots_right &= slot[i] == static_cast<uint8_t>(b & 0xFF);
      taken.push_back(b);
      return b != stop_at;
    };
  }
};

TEST(BatchesAhead, EveryBatchMadeOnceAndTakenInOrder) {
  struct Case {
    size_t count, slots;
    int make_pause_us, take_pause_us;  // which side is the slower
  };
  for (const Case& c : {Case{0, 4, 0, 0}, Case{1, 4, 0, 0}, Case{3, 1, 0, 0}, Case{100, 8, 0, 0},
                        Case{40, 2, 200, 0}, Case{40, 3, 0, 200}, Case{300, 8, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " batches in " << c.slots << " slots");
    constexpr size_t kBytes = 512;
    std::vector<uint8_t> ring(c.slots * kBytes);
    Recorder r(c.count);
    EXPECT_TRUE(take_batches_made_ahead(
        c.count, ring.data(), c.slots, kBytes,
        r.make(kBytes, std::chrono::microseconds(c.make_pause_us)),
        r.take(kBytes, SIZE_MAX, std::chrono::microseconds(c.take_pause_us))));
    ASSERT_EQ(r.taken.size(), c.count);
    for (size_t b = 0; b < c.count; ++b) {
      EXPECT_EQ(r.taken[b], b);
      EXPECT_EQ(r.made[b].load(), 1) << "batch " << b;
    }
    EXPECT_TRUE(r.slots_right);
  }
}

TEST(BatchesAhead, ATakeThatFailsEndsTheWork) {
  constexpr size_t kBytes = 64, kCount = 50, kSlots = 4;
  std::vector<uint8_t> ring(kSlots * kBytes);
  Recorder r(kCount);
  EXPECT_FALSE(take_batches_made_ahead(kCount, ring.data(), kSlots, kBytes, r.make(kBytes),
                                       r.take(kBytes, 10)));
  ASSERT_EQ(r.taken.size(), 11u);
  EXPECT_EQ(r.taken.back(), 10u);
  // Those taken were made once; of the rest, only those the ring had room
  // for beside the failed one, at most once, and none after them.
  for (size_t b = 0; b <= 10; ++b) EXPECT_EQ(r.made[b].load(), 1) << b;
  for (size_t b = 11; b < 10 + kSlots; ++b) EXPECT_LE(r.made[b].load(), 1) << b;
  for (size_t b = 10 + kSlots; b < kCount; ++b) EXPECT_EQ(r.made[b].load(), 0) << b;
  EXPECT_TRUE(r.slots_right);
}

TEST(BatchesAhead, WithTheOtherThreadsBusyTheCallerMakesThemAll) {
  // Called from a part, whose pool is taken: the maker is a thread of its
  // own, or where the caller has none, the caller itself.
  constexpr size_t kBytes = 128, kCount = 30, kSlots = 2;
  run_in_parts(2, [&](unsigned part) {
    if (part != 0) return;
    std::vector<uint8_t> ring(kSlots * kBytes);
    Recorder r(kCount);
    EXPECT_TRUE(take_batches_made_ahead(kCount, ring.data(), kSlots, kBytes, r.make(kBytes),
                                        r.take(kBytes)));
    EXPECT_EQ(r.taken.size(), kCount);
    for (size_t b = 0; b < kCount; ++b) EXPECT_EQ(r.made[b].load(), 1) << b;
    EXPECT_TRUE(r.slots_right);
  });
}

}  // namespace

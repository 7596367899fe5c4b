#include "frame_worker.h"

#include <gtest/gtest.h>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// A draw that stands still on its first frame until released, so that
// newer views come while it is drawn, and notes each view it starts.
struct Held {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::vector<int64_t> started;  // each started view's left
  int ready = 0;

  bool draw(const SurfaceView& view, Screen& target, const std::atomic<uint64_t>& latest,
            uint64_t generation) {
    std::unique_lock lock(mutex);
    started.push_back(view.left);
    changed.notify_all();
    changed.wait(lock, [&] { return released || latest.load() != generation; });
    if (latest.load() != generation)
      return false;  // superseded: given up between rows
    target.pixels.assign(target.pixels.size(), static_cast<uint8_t>(view.left));
    return true;
  }
  void wait_for(const std::function<bool()>& what) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), what));
  }
};

SurfaceView at(int64_t left) {
  SurfaceView v;
  v.left = left;
  return v;
}

// Views that come while one is drawn: the one drawn gives up, those between
// are never started, and only the newest is drawn and handed over.
TEST(FrameWorker, NewerViewsSupersedeAndBetweenAreDropped) {
  Held held;
  FrameWorker worker(
      [&](const SurfaceView& v, Screen& t, const std::atomic<uint64_t>& latest, uint64_t g) {
        return held.draw(v, t, latest, g);
      },
      [&] {
        std::lock_guard lock(held.mutex);
        ++held.ready;
        held.changed.notify_all();
      });
  worker.want(at(1), 4, 3);
  held.wait_for([&] { return held.started.size() == 1; });
  // Three more views while the first is drawn; the worker is still inside it.
  worker.want(at(2), 4, 3);
  worker.want(at(3), 4, 3);
  const uint64_t last = worker.want(at(4), 4, 3);
  {
    std::lock_guard lock(held.mutex);
    held.released = true;
    held.changed.notify_all();
  }
  held.wait_for([&] { return held.ready == 1; });
  uint64_t generation = 0;
  std::optional<Screen> frame = worker.take(generation);
  ASSERT_TRUE(frame);
  EXPECT_EQ(generation, last);
  EXPECT_EQ(frame->width, 4);
  EXPECT_EQ(frame->pixels, std::vector<uint8_t>(12, 4));
  std::lock_guard lock(held.mutex);
  // The first was started and gave up; the second and third never started.
  ASSERT_GE(held.started.size(), 2u);
  EXPECT_EQ(held.started.front(), 1);
  EXPECT_EQ(held.started.back(), 4);
  for (int64_t left : held.started)
    EXPECT_TRUE(left == 1 || left == 4) << left;
  EXPECT_EQ(held.ready, 1);
}

}  // namespace

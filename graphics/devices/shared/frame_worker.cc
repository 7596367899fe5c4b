/*
 * Runs one thread that draws the view wanted last and keeps at most one finished frame for pickup.
 * want() overwrites the waiting view and raises latest_, which tells a draw in progress to give
 * up; run() copies the view under the mutex, draws without it, and stores the result only if
 * latest_ has not moved. take() compares again, so a frame finished as generation 3 is withheld
 * once 4 is wanted.
 */
#include "frame_worker.h"

FrameWorker::FrameWorker(Draw draw, std::function<void()> ready)
    : draw_(std::move(draw)), ready_(std::move(ready)), thread_([this] { run(); }) {}

FrameWorker::~FrameWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    latest_.fetch_add(1);  // the frame being drawn gives up
  }
  wake_.notify_one();
  thread_.join();
}

uint64_t FrameWorker::want(const SurfaceView& view, int width, int height) {
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    view_ = view;
    width_ = width;
    height_ = height;
    pending_ = true;
    generation = latest_.fetch_add(1) + 1;
  }
  wake_.notify_one();
  return generation;
}

std::optional<Screen> FrameWorker::take(uint64_t& generation) {
  std::lock_guard lock(mutex_);
  if (!done_ || done_generation_ != latest_.load())
    return std::nullopt;
  generation = done_generation_;
  std::optional<Screen> frame = std::move(done_);
  // A moved-from optional still counts as holding a value, so without this a second take() would
  // return an emptied frame.
  done_.reset();
  return frame;
}

void FrameWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (stopping_)
      return;
    pending_ = false;
    const SurfaceView view = view_;
    const uint64_t generation = latest_.load();
    Screen target;
    target.width = width_;
    target.height = height_;
    lock.unlock();
    bool finished = false;
    try {
      target.pixels.assign(static_cast<size_t>(target.width) * target.height, 0);
      finished = draw_(view, target, latest_, generation);
    } catch (const std::bad_alloc&) {
      finished = false;
    }
    lock.lock();
    // A frame overtaken while it was drawn is dropped: a newer one is wanted.
    if (finished && generation == latest_.load()) {
      done_ = std::move(target);
      done_generation_ = generation;
      // Released so that ready_ may call take() or want(), which lock the same mutex.
      lock.unlock();
      ready_();
      lock.lock();
    }
  }
}

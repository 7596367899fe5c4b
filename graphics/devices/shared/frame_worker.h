// Drawing the window's frames on a thread of their own, so that the event
// loop keeps reading events meanwhile. One view is wanted at a time: a new
// one supersedes the one being drawn, which gives up between its rows, and
// any that was waiting is dropped, never queued. Only the newest frame
// finished is handed over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "graphics/screen.h"
#include "graphics/surface_source.h"

class FrameWorker {
 public:
  // Draws `view` onto a target of its size; false where it gave up because
  // `latest` moved past `generation`.
  using Draw = std::function<bool(const SurfaceView& view, Screen& target,
                                  const std::atomic<uint64_t>& latest, uint64_t generation)>;
  // `ready` is called on the worker's thread when a frame is finished.
  FrameWorker(Draw draw, std::function<void()> ready);
  ~FrameWorker();
  FrameWorker(const FrameWorker&) = delete;
  FrameWorker& operator=(const FrameWorker&) = delete;

  // Wants `view` drawn on a width x height target; returns its generation.
  uint64_t want(const SurfaceView& view, int width, int height);
  // The newest frame finished since the last take, if it is of the view
  // wanted last; its generation in `generation`.
  std::optional<Screen> take(uint64_t& generation);

 private:
  void run();

  Draw draw_;
  std::function<void()> ready_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<uint64_t> latest_{0};
  bool pending_ = false;
  bool stopping_ = false;
  SurfaceView view_;
  int width_ = 0, height_ = 0;
  std::optional<Screen> done_;
  uint64_t done_generation_ = 0;
  std::thread thread_;
};

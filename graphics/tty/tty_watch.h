// The terminal as one of several sources of a key: held in its key-wait
// settings while a thread of its own waits for a key there, so that the
// caller can block on something else (a window's events) meanwhile.
#pragma once

#include <functional>
#include <thread>

#include "terminal_hold.h"

class TtyWatch {
 public:
  // Sets the terminal `fd` (not owned) to non-canonical mode without echo or
  // signal keys, and watches it: once a whole key has been typed, `key` is
  // called once, from the watching thread, with the key's first byte, or with
  // -1 on a hang-up or a failed read. Keys typed ahead count. Where `fd` is
  // no terminal nothing is held or watched and `key` is never called.
  TtyWatch(int fd, std::function<void(int)> key);
  // Stops the watch and gives the terminal back.
  ~TtyWatch();
  TtyWatch(const TtyWatch&) = delete;
  TtyWatch& operator=(const TtyWatch&) = delete;

  bool watching() const { return thread_.joinable(); }

 private:
  void watch();

  TerminalHold hold_;
  int wake_[2] = {-1, -1};  // written to stop the thread
  std::function<void(int)> key_;
  std::thread thread_;
};

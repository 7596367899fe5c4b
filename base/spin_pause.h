// A moment's pause in a spin on the look-out for another thread's work:
// the processor's own hint where it has one, else a yield.
#pragma once

#include <thread>

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

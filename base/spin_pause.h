// A moment's pause in a spin on the look-out for another thread's work:
// the processor's own hint where it has one, else a yield; and a spin that
// lasts a few microseconds by the clock, whatever a pause costs here.
#pragma once

#include <chrono>
#include <thread>

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// How long a thread looks out for work before it sleeps: about what a system
// call to sleep and another to wake cost together. A pause takes from a few
// cycles to hundreds (and in a virtual machine may trap to its host), so
// the spin is held to a time, not to a count of pauses.
inline constexpr std::chrono::microseconds kSpinTime{20};

// Spins until ready() holds or `time` has passed; whether it holds.
template <class Ready>
bool spin_until(const Ready& ready, std::chrono::nanoseconds time = kSpinTime) {
  const auto until = std::chrono::steady_clock::now() + time;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (ready())
        return true;
      spin_pause();
    }
    if (std::chrono::steady_clock::now() >= until)
      return ready();
  }
}

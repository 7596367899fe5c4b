// Sleeping until another thread changes a 32-bit word, and waking it: the
// kernel's own wait on a word, with no spin of its own. (The standard
// library's atomic wait spins and yields the processor a dozen times first,
// which for a thread that has spun already is only system calls and
// context switches.) Spin first, with spin_until, where a wait may be short.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

template <class T>
concept SleepWord = sizeof(T) == 4 && std::atomic<T>::is_always_lock_free;

// Sleeps while `word` holds `value`; may also return without a change, so
// look again.
template <SleepWord T>
void sleep_while(const std::atomic<T>& word, T value) {
#if defined(__linux__)
  static_assert(sizeof(std::atomic<T>) == 4);
  ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE,
            static_cast<uint32_t>(value), nullptr, nullptr, 0);
#else
  word.wait(value);
#endif
}

// Wakes one, or every, thread asleep on `word`.
template <SleepWord T>
void wake_one(std::atomic<T>& word) {
#if defined(__linux__)
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
  word.notify_one();
#endif
}

template <SleepWord T>
void wake_all(std::atomic<T>& word) {
#if defined(__linux__)
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
#else
  word.notify_all();
#endif
}

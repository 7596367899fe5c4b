// Work split into parts on threads, the one way the program starts them.
//
// A thread that can not be started (no room for its stack, too many
// threads) is never an error: its work is done by a thread that is already
// running, so the result is the same, only later.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "part_pool.h"

// Starts up to `count` threads, the i-th running body(i), and stops at the
// first that can not be started. Returns how many run; the caller joins
// them.
template <class Body>
unsigned start_threads(std::vector<std::thread>& threads, unsigned count, const Body& body) {
  unsigned started = 0;
  try {
    threads.reserve(threads.size() + count);
    for (; started < count; ++started)
      threads.emplace_back([body, started] { body(started); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return started;
}

// Runs work(0) to work(parts - 1) and returns when all are done: part 0 on
// the calling thread and each other on a thread of its own, or, where that
// thread can not be had, on the calling thread after its own part. The
// other threads are the pool's (part_pool.h), kept from one call to the
// next, unless another call has the pool; then they are started for this
// call alone. No part may throw. No parts, no work.
template <class Work>
void run_in_parts(unsigned parts, const Work& work) {
  if (parts == 0) return;
  if (parts > 1) {
    const PoolRun pooled(
        parts - 1, [](const void* w, unsigned part) { (*static_cast<const Work*>(w))(part); },
        &work);
    if (pooled.taken()) {
      work(0u);
      for (unsigned part = pooled.helpers() + 1; part < parts; ++part) work(part);
      return;  // once the pool's parts are done too
    }
  }
  std::vector<std::thread> helpers;
  const unsigned started =
      parts > 1 ? start_threads(helpers, parts - 1, [&work](unsigned i) { work(i + 1); }) : 0;
  work(0u);
  for (unsigned part = started + 1; part < parts; ++part) work(part);
  for (std::thread& helper : helpers) helper.join();
}

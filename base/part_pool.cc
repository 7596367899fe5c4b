#include "part_pool.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>

#include "sleep_wait.h"
#include "spin_pause.h"

namespace {

// The most threads the pool keeps; parts beyond them run on the caller.
constexpr unsigned kMostThreads = 256;

// A thread of the pool: the stages handed to it so far, and whether it
// sleeps waiting for the next.
struct alignas(64) Helper {
  std::atomic<uint32_t> go{0};
  std::atomic<bool> sleeping{false};
};

struct Pool {
  std::atomic<bool> busy{false};  // a caller has it
  unsigned started = 0;           // threads running; changed only by the caller that has it
  int nice = 0;                   // theirs, that of the thread that started the first
  // The stage in hand, written by the caller before it hands out the parts.
  PoolRun::Body body = nullptr;
  const void* context = nullptr;
  std::atomic<uint32_t> left{0};  // parts handed out and not yet done
  std::atomic<bool> caller_sleeping{false};
  Helper helpers[kMostThreads];
};

Pool* g_pool = nullptr;

// A child of fork() has none of its parent's threads: its pool starts
// empty, as the parent's first did.
void empty_pool_in_child() {
  Pool& p = *g_pool;
  p.busy.store(false);
  p.started = 0;
  p.nice = 0;
  p.left.store(0);
  p.caller_sleeping.store(false);
  for (Helper& h : p.helpers) {
    h.go.store(0);
    h.sleeping.store(false);
  }
}

Pool& pool() {
  // Never taken down: its threads sleep on it to the program's end.
  static Pool* const made = [] {
    g_pool = new Pool;
    pthread_atfork(nullptr, nullptr, empty_pool_in_child);
    return g_pool;
  }();
  return *made;
}

// Waits until `word` is no longer `seen`, spinning a little first and then
// sleeping, with `sleeping` set meanwhile for the one who changes it. The
// flag and the word are each written before the other is read, on both
// sides (sequentially consistent): either the sleeper sees the change or
// the changer sees the sleeper.
void wait_change(const std::atomic<uint32_t>& word, uint32_t seen, std::atomic<bool>& sleeping) {
  for (;;) {
    if (spin_until([&] { return word.load() != seen; }))
      return;
    sleeping.store(true);
    if (word.load() == seen)
      sleep_while(word, seen);
    sleeping.store(false, std::memory_order_relaxed);
  }
}

// Helper thread k's life: part k + 1 of every stage handed to it.
void serve(Pool& p, unsigned k) {
  Helper& me = p.helpers[k];
  uint32_t done = 0;
  for (;;) {
    wait_change(me.go, done, me.sleeping);
    done = me.go.load();
    p.body(p.context, k + 1);
    if (p.left.fetch_sub(1) == 1 && p.caller_sleeping.load())
      wake_one(p.left);
  }
}

// Every signal blocked but those a thread's own fault raises, which are
// delivered to it whatever its mask and should find the program's handler.
sigset_t asynchronous_signals() {
  sigset_t set;
  sigfillset(&set);
  for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
    sigdelset(&set, own);
  return set;
}

// Starts threads until `wanted` run or one can not be started.
void start_up_to(Pool& p, unsigned wanted) {
  if (p.started >= wanted)
    return;
  // A new thread takes the mask of the one that starts it.
  const sigset_t blocked = asynchronous_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    for (; p.started < wanted; ++p.started) {
      const unsigned k = p.started;
      std::thread([&p, k] { serve(p, k); }).detach();
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The calling thread's nice value (Linux gives each thread its own).
int own_nice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return errno == 0 ? nice : 0;
}

}  // namespace

PoolRun::PoolRun(unsigned helpers, Body body, const void* context) {
  Pool& p = pool();
  if (p.busy.exchange(true, std::memory_order_acquire))
    return;
  // A thread of another priority than the pool's (the window's pyramid,
  // built below the views) has its parts on threads of its own priority,
  // which threads it starts take from it.
  const int nice = own_nice();
  if (p.started > 0 && nice != p.nice) {
    p.busy.store(false, std::memory_order_release);
    return;
  }
  p.nice = nice;
  taken_ = true;
  start_up_to(p, helpers < kMostThreads ? helpers : kMostThreads);
  helpers_ = helpers < p.started ? helpers : p.started;
  if (helpers_ == 0)
    return;
  p.body = body;
  p.context = context;
  p.left.store(helpers_);
  for (unsigned k = 0; k < helpers_; ++k) {
    Helper& h = p.helpers[k];
    h.go.fetch_add(1);
    if (h.sleeping.load())
      wake_one(h.go);
  }
}

PoolRun::~PoolRun() {
  if (!taken_)
    return;
  Pool& p = pool();
  while (p.left.load() != 0) {
    if (spin_until([&] { return p.left.load() == 0; }))
      break;
    p.caller_sleeping.store(true);
    const uint32_t left = p.left.load();
    if (left != 0)
      sleep_while(p.left, left);
    p.caller_sleeping.store(false, std::memory_order_relaxed);
  }
  p.busy.store(false, std::memory_order_release);
}

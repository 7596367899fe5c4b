#include "parts.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "cores.h"

TEST(RunInParts, RunsEachPartOnceAndPartZeroOnTheCaller) {
  for (unsigned parts : {1u, 2u, 7u, 64u}) {
    std::vector<std::atomic<int>> runs(parts);
    std::thread::id zero;
    run_in_parts(parts, [&](unsigned part) {
      runs[part].fetch_add(1);
      if (part == 0) zero = std::this_thread::get_id();
    });
    for (unsigned p = 0; p < parts; ++p) EXPECT_EQ(runs[p].load(), 1) << parts << " parts, part " << p;
    EXPECT_EQ(zero, std::this_thread::get_id());
  }
}

TEST(RunInParts, NoPartsRunNothing) {
  bool ran = false;
  run_in_parts(0, [&](unsigned) { ran = true; });
  EXPECT_FALSE(ran);
}

TEST(RunInParts, PartsRunOnThreadsOfTheirOwn) {
  std::mutex m;
  std::set<std::thread::id> seen;
  std::atomic<int> waiting{0};
  // Each part waits for the others: were two parts on one thread, they
  // would never all arrive.
  run_in_parts(4, [&](unsigned) {
    {
      std::lock_guard lock(m);
      seen.insert(std::this_thread::get_id());
    }
    waiting.fetch_add(1);
    while (waiting.load() < 4) std::this_thread::yield();
  });
  EXPECT_EQ(seen.size(), 4u);
}

// The threads that ran parts 1 to parts - 1 of one call, by part, and how
// many calls' parts each had run then: a thread started for this call has
// run one. (A thread's id alone can not tell: a new thread may be given
// the stack, and so the id, of one that has ended.)
struct Helpers {
  std::vector<std::thread::id> ids;
  std::vector<int> calls;
};
Helpers helper_threads(unsigned parts) {
  static thread_local int calls = 0;
  Helpers h{std::vector<std::thread::id>(parts), std::vector<int>(parts)};
  run_in_parts(parts, [&](unsigned part) {
    h.ids[part] = std::this_thread::get_id();
    h.calls[part] = ++calls;
  });
  h.ids.erase(h.ids.begin());
  h.calls.erase(h.calls.begin());
  return h;
}

TEST(RunInParts, LaterCallsRunOnTheSameThreads) {
  const Helpers first = helper_threads(5);
  EXPECT_EQ(std::set<std::thread::id>(first.ids.begin(), first.ids.end()).size(), 4u);
  const Helpers again = helper_threads(5);
  EXPECT_EQ(again.ids, first.ids);
  for (size_t k = 0; k < first.calls.size(); ++k)
    EXPECT_EQ(again.calls[k], first.calls[k] + 1) << "part " << k + 1;
  // Fewer parts take some of them; more start others beside them.
  const Helpers fewer = helper_threads(3);
  EXPECT_EQ(fewer.ids, std::vector<std::thread::id>(first.ids.begin(), first.ids.begin() + 2));
  const Helpers more = helper_threads(8);
  EXPECT_EQ(std::vector<std::thread::id>(more.ids.begin(), more.ids.begin() + 4), first.ids);
  EXPECT_EQ(std::set<std::thread::id>(more.ids.begin(), more.ids.end()).size(), 7u);
  // Parts 1 and 2 ran in all four calls, 3 and 4 in all but the third.
  for (size_t k = 0; k < 4; ++k)
    EXPECT_EQ(more.calls[k], first.calls[k] + (k < 2 ? 3 : 2)) << "part " << k + 1;
}

TEST(RunInParts, APartMayRunPartsOfItsOwn) {
  std::vector<std::atomic<int>> runs(4 * 3);
  run_in_parts(4, [&](unsigned outer) {
    run_in_parts(3, [&](unsigned inner) { runs[outer * 3 + inner].fetch_add(1); });
  });
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "part " << i;
}

TEST(RunInParts, CallsFromTwoThreadsAtOnceEachRunAllTheirParts) {
  constexpr unsigned kParts = 6;
  std::vector<std::atomic<int>> runs(2 * kParts);
  std::atomic<int> inside{0};
  // Each call's parts wait until both calls are under way, so that one of
  // them finds the pool taken by the other.
  const auto call = [&](unsigned which) {
    run_in_parts(kParts, [&](unsigned part) {
      if (part == 0) {
        inside.fetch_add(1);
        while (inside.load() < 2) std::this_thread::yield();
      }
      runs[which * kParts + part].fetch_add(1);
    });
  };
  std::thread other(call, 1u);
  call(0);
  other.join();
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "run " << i;
}

TEST(RunInParts, OtherThreadsTakeNoSignalButTheirOwnFaults) {
  std::vector<sigset_t> masks(4);
  run_in_parts(4, [&](unsigned part) { pthread_sigmask(SIG_BLOCK, nullptr, &masks[part]); });
  for (unsigned part = 1; part < 4; ++part) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT, SIGCHLD})
      EXPECT_EQ(sigismember(&masks[part], sig), 1) << "part " << part << ", signal " << sig;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      EXPECT_EQ(sigismember(&masks[part], sig), 0) << "part " << part << ", signal " << sig;
  }
  // The caller's own mask is as it was.
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  EXPECT_EQ(sigismember(&now, SIGINT), sigismember(&masks[0], SIGINT));
}

TEST(RunInParts, AThreadOfLowerPriorityHasItsPartsAtItsOwn) {
  helper_threads(4);  // the pool's threads, at the test's priority
  const auto nice_here = [] {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  };
  const int ours = nice_here();
  std::vector<int> nices(4, ours);
  std::thread low([&] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), ours + 5), 0);
    run_in_parts(4, [&](unsigned part) { nices[part] = nice_here(); });
  });
  low.join();
  for (unsigned part = 0; part < 4; ++part) EXPECT_EQ(nices[part], ours + 5) << "part " << part;
  // The pool's own threads are as they were.
  std::vector<int> after(4);
  run_in_parts(4, [&](unsigned part) { after[part] = nice_here(); });
  for (unsigned part = 0; part < 4; ++part) EXPECT_EQ(after[part], ours) << "part " << part;
}

TEST(RunInParts, AChildOfForkRunsPartsOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread checker ends a child of a process with threads that starts threads";
#endif
  helper_threads(4);  // the parent's threads, which the child has not
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child waiting for threads it does not have ends here
    std::atomic<int> runs{0};
    run_in_parts(4, [&](unsigned) { runs.fetch_add(1); });
    _exit(runs.load() == 4 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StartThreads, StartsTheCountAskedEachWithItsIndex) {
  std::vector<std::thread> threads;
  std::vector<std::atomic<int>> runs(5);
  EXPECT_EQ(start_threads(threads, 5, [&](unsigned i) { runs[i].fetch_add(1); }), 5u);
  for (std::thread& t : threads) t.join();
  for (auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(UsableCores, AtLeastOneAndNoMoreThanTheAffinityMask) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_GE(usable_cores(), 1u);
  EXPECT_LE(usable_cores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
}

TEST(UsableCores, FollowsANarrowedMask) {
  cpu_set_t old, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &old)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned cores = usable_cores();
  sched_setaffinity(0, sizeof old, &old);
  EXPECT_EQ(cores, 1u);
}

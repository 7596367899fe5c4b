#include "parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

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

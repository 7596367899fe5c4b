/*
 * Checks, by counting constructions and destructions, that a thread keeps one ThreadScratch object
 * while another gets a separate one, deleted when it ends.
 */
#include "thread_scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts the spaces made and unmade.
std::atomic<int> made{0};
std::atomic<int> unmade{0};
struct Counted {
  Counted() { ++made; }
  ~Counted() { ++unmade; }
  int value = 0;
};

TEST(ThreadScratch, EachThreadKeepsItsOwnUntilItEnds) {
  Counted& mine = ThreadScratch<Counted>::get();
  mine.value = 1;
  EXPECT_EQ(&ThreadScratch<Counted>::get(), &mine) << "the same space on every call";
  // Read after this thread's space exists, so the later differences count only the other thread's.
  const int made_before = made.load(), unmade_before = unmade.load();

  Counted* theirs = nullptr;
  int seen = -1;
  std::thread other([&] {
    theirs = &ThreadScratch<Counted>::get();
    seen = theirs->value;
    theirs->value = 2;
    EXPECT_EQ(&ThreadScratch<Counted>::get(), theirs);
  });
  // The key's destructor has run once join returns, so the unmade count is settled and only the
  // address in theirs may be used.
  other.join();
  EXPECT_NE(theirs, &mine);
  EXPECT_EQ(seen, 0) << "a new thread's space is new";
  EXPECT_EQ(made.load(), made_before + 1);
  EXPECT_EQ(unmade.load(), unmade_before + 1) << "gone with its thread";
  EXPECT_EQ(mine.value, 1);
  EXPECT_EQ(&ThreadScratch<Counted>::get(), &mine);
}

}  // namespace

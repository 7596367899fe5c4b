#include "sleep_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>

TEST(SleepWhile, ReturnsAtOnceWhenTheWordHoldsAnotherValue) {
  std::atomic<uint32_t> word{7};
  sleep_while(word, 8u);
  std::atomic<int32_t> negative{-1};
  sleep_while(negative, 0);
  EXPECT_EQ(word.load(), 7u);
}

TEST(SleepWhile, SleepersWakeOnceTheWordChanges) {
  // Threads asleep on a word, each told to go on by a change and a wake-up:
  // one by one, then all at once. Guarded against a hang.
  struct Shared {
    std::atomic<int32_t> word{0};
    std::atomic<int> woken{0};
  };
  auto shared = std::make_shared<Shared>();
  auto ended = std::make_shared<std::promise<int>>();
  std::future<int> done = ended->get_future();
  std::thread([shared, ended] {
    std::thread sleepers[4];
    for (std::thread& t : sleepers)
      t = std::thread([shared] {
        for (int32_t seen = 0; seen < 2; seen = shared->word.load())
          sleep_while(shared->word, seen);
        shared->woken.fetch_add(1);
      });
    shared->word.store(1);
    wake_one(shared->word);  // still below 2: each sleeps again
    shared->word.store(2);
    wake_all(shared->word);
    for (std::thread& t : sleepers) t.join();
    ended->set_value(shared->woken.load());
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(done.get(), 4);
}

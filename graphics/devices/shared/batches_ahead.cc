#include "batches_ahead.h"

#include <atomic>
#include <memory>

#include "base/parts.h"
#include "base/sleep_wait.h"
#include "base/spin_pause.h"

namespace {

// Waits until ok() holds, spinning a little before sleeping on `word`;
// while asleep, `sleeping` says so to the one who will change it. The flag
// and the word are each written before the other is read, on both sides
// (sequentially consistent): either the sleeper sees the change or the
// changer sees the sleeper.
template <class Ok>
void wait_on(const std::atomic<uint32_t>& word, std::atomic<bool>& sleeping, const Ok& ok) {
  while (!spin_until(ok)) {
    sleeping.store(true);
    const uint32_t seen = word.load();
    if (!ok())
      sleep_while(word, seen);
    sleeping.store(false, std::memory_order_relaxed);
  }
}

void change(std::atomic<uint32_t>& word, uint32_t value, const std::atomic<bool>& sleeping) {
  word.store(value);
  if (sleeping.load())
    wake_all(word);
}

}  // namespace

bool take_batches_made_ahead(size_t count, uint8_t* ring, size_t slots, size_t slot_bytes,
                             const MakeBatch& make, const TakeBatch& take) {
  if (count == 0)
    return true;
  const auto slot = [&](size_t b) { return ring + (b % slots) * slot_bytes; };
  // Batches begun, by either thread, in order: the one that moves it from
  // b to b + 1 makes batch b.
  std::atomic<size_t> begun{0};
  // Each slot's batch once made, plus one (0 before).
  const std::unique_ptr<std::atomic<uint32_t>[]> made(new std::atomic<uint32_t>[slots]);
  for (size_t k = 0; k < slots; ++k) made[k].store(0, std::memory_order_relaxed);
  std::atomic<uint32_t> taken{0};  // batches taken, whose slots are free again
  std::atomic<bool> stop{false};
  std::atomic<bool> maker_sleeping{false};
  std::atomic<bool> taker_sleeping{false};
  bool all = true;
  run_in_parts(2, [&](unsigned part) {
    if (part == 1) {
      for (;;) {
        const size_t b = begun.load();
        if (b >= count || stop.load())
          return;
        // Its slot is free once the batch that held it is taken.
        wait_on(taken, maker_sleeping, [&] { return b < taken.load() + slots || stop.load(); });
        size_t expected = b;
        if (stop.load() || !begun.compare_exchange_strong(expected, b + 1))
          continue;  // stopped, or the taker began it meanwhile
        make(b, slot(b));
        change(made[b % slots], static_cast<uint32_t>(b + 1), taker_sleeping);
      }
    }
    for (size_t b = 0; b < count; ++b) {
      // The slot is free: the batch it held is taken, here.
      size_t expected = b;
      if (begun.load() == b && begun.compare_exchange_strong(expected, b + 1))
        make(b, slot(b));
      else
        wait_on(made[b % slots], taker_sleeping,
                [&] { return made[b % slots].load() == static_cast<uint32_t>(b + 1); });
      if (!take(b, slot(b))) {
        all = false;
        stop.store(true);
        // A value the maker has not seen, so that it can not sleep through
        // the change.
        change(taken, static_cast<uint32_t>(count + slots), maker_sleeping);
        return;
      }
      change(taken, static_cast<uint32_t>(b + 1), maker_sleeping);
    }
  });
  return all;
}

#include "row_feed.h"

#include <algorithm>
#include <new>

#include "base/cores.h"
#include "base/parts.h"
#include "base/spin_pause.h"

namespace {

// Values a grid has at least before its rows are laid out on threads: below
// it, starting them costs about what they would save.
constexpr size_t kThreadedValues = size_t{1} << 21;

// Rows laid out ahead per thread: enough that a thread is rarely waited
// for, few enough that the rows stay in the caches; fewer for long rows, so
// that the rows ahead take a few megabytes at most beside the grid's store.
constexpr size_t kMostRowsAhead = 4;
constexpr size_t kLeastRowsAhead = 2;
constexpr size_t kRoomAhead = size_t{4} << 20;

// Spins on the look-out before sleeping, some microseconds: a row of a large
// grid takes about that long to lay out.
constexpr int kLookouts = 2000;

// Waits until `ok(a)` holds, spinning a little before sleeping on it; while
// asleep, `sleeping` says so to the one who will change `a`. Waking a
// thread costs a system call, and a thread that sleeps only now and then
// should not cost one every change. The flag and the value are each written
// before the other is read, on both sides (sequentially consistent), so
// either the sleeper sees the change or the changer sees the sleeper.
template <typename Ok>
void wait_for(const std::atomic<int32_t>& a, std::atomic<bool>& sleeping, Ok ok) {
  for (int i = 0;; ++i) {
    int32_t v = a.load();
    if (ok(v))
      return;
    if (i < kLookouts) {
      spin_pause();
      continue;
    }
    sleeping.store(true);
    v = a.load();
    if (!ok(v))
      a.wait(v);
    sleeping.store(false, std::memory_order_relaxed);
  }
}

void change(std::atomic<int32_t>& a, int32_t v, const std::atomic<bool>& sleeping) {
  a.store(v);
  if (sleeping.load())
    a.notify_all();
}

}  // namespace

RowFeed::RowFeed(const SurfaceLayout& layout, const float* values, int16_t rows, int16_t columns,
                 int16_t* points, unsigned threads)
    : layout_(layout), values_(values), rows_(rows), columns_(columns), points_(points) {
  const size_t count = static_cast<size_t>(std::max<int16_t>(rows, 0)) *
                       static_cast<size_t>(std::max<int16_t>(columns, 0));
  if (threads == 0) {
    const unsigned cores = usable_cores();
    // The caller's thread draws; the others lay out.
    threads = count < kThreadedValues || cores < 2 ? 1 : cores - 1;
  }
  threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<int16_t>(rows, 1)));
  if (threads <= 1)
    return;
  slot_size_ = 2 * (static_cast<size_t>(columns) + 2);
  const size_t ahead = kRoomAhead / (threads * slot_size_ * sizeof(int16_t));
  slot_count_ = std::clamp(ahead, kLeastRowsAhead, kMostRowsAhead) * threads;
  try {
    slots_.reset(new int16_t[slot_count_ * slot_size_]);
    ready_.reset(new std::atomic<int32_t>[slot_count_]);
    lanes_.reset(new Lane[threads]);
  } catch (const std::bad_alloc&) {
    slots_.reset();
    return;  // no room to lay out ahead: row by row it is
  }
  for (size_t k = 0; k < slot_count_; ++k)
    ready_[k].store(-1, std::memory_order_relaxed);
  // Each thread lays out every `threads`-th row, so their rows come in
  // turn. A thread that can not be started leaves its rows to the caller's
  // thread, which then lays them all out itself.
  if (start_threads(threads_, threads, [this, threads](unsigned t) { work(t, threads); }) < threads) {
    stop();
    slots_.reset();
  }
}

RowFeed::~RowFeed() { stop(); }

void RowFeed::stop() {
  stopping_.store(true);
  // Frees every slot, so that no thread waits for one.
  for (size_t t = 0; t < threads_.size(); ++t) {
    lanes_[t].asked.store(rows_);
    lanes_[t].asked.notify_all();
  }
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
}

void RowFeed::work(unsigned first, unsigned every) {
  const int32_t slots = static_cast<int32_t>(slot_count_);
  for (int32_t r = static_cast<int32_t>(first); r < rows_; r += static_cast<int32_t>(every)) {
    // Row r takes the slot of row r - slots, once that row is done with:
    // when a later row has been asked for.
    Lane& lane = lanes_[first];
    wait_for(lane.asked, lane.sleeping, [&](int32_t asked) { return asked > r - slots; });
    if (stopping_.load())
      return;
    const size_t k = static_cast<size_t>(r) % slot_count_;
    lay_out_row(layout_, static_cast<int16_t>(r),
                values_ + static_cast<size_t>(r) * static_cast<size_t>(columns_), columns_,
                slot(k));
    change(ready_[k], r, drawer_sleeping_);
  }
}

const int16_t* RowFeed::row(int16_t y1) {
  if (threads_.empty()) {
    lay_out_row(layout_, y1, values_ + static_cast<size_t>(y1) * static_cast<size_t>(columns_),
                columns_, points_);
    return points_;
  }
  // The row before is done with: its slot may take row y1 + slots - 1,
  // which is that of one thread.
  const size_t threads = threads_.size();
  Lane& lane = lanes_[(static_cast<size_t>(y1) + slot_count_ - 1) % threads];
  change(lane.asked, y1, lane.sleeping);
  const size_t k = static_cast<size_t>(y1) % slot_count_;
  wait_for(ready_[k], drawer_sleeping_, [&](int32_t laid) { return laid == y1; });
  return slot(k);
}

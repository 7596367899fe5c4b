#include "row_feed.h"

#include <algorithm>
#include <new>

#include "base/cores.h"
#include "base/parts.h"
#include "base/sleep_wait.h"
#include "base/spin_pause.h"

namespace {

// Values a grid has at least before its rows are laid out on threads: below
// it, starting them costs about what they would save.
constexpr size_t kThreadedValues = size_t{1} << 21;

// Values a batch holds, about: enough that a hand-over is rare beside the
// laying out of its rows, few enough that the batches ahead stay in the
// caches (a few megabytes beside the grid's store on every machine).
constexpr size_t kBatchValues = size_t{1} << 15;

// Batches laid out ahead per thread: one being laid out while the one
// before waits for its drawing.
constexpr size_t kBatchesAhead = 2;

// Waits until `ok(a)` holds, spinning a little before sleeping on it; while
// asleep, `sleeping` says so to the one who will change `a`. Waking a
// thread costs a system call, and a thread that sleeps only now and then
// should not cost one every change. The flag and the value are each written
// before the other is read, on both sides (sequentially consistent), so
// either the sleeper sees the change or the changer sees the sleeper.
template <typename Ok>
void wait_for(const std::atomic<int32_t>& a, std::atomic<bool>& sleeping, Ok ok) {
  for (;;) {
    if (spin_until([&] { return ok(a.load()); }))
      return;
    sleeping.store(true);
    const int32_t v = a.load();
    if (!ok(v))
      sleep_while(a, v);
    sleeping.store(false, std::memory_order_relaxed);
  }
}

void change(std::atomic<int32_t>& a, int32_t v, const std::atomic<bool>& sleeping) {
  a.store(v);
  if (sleeping.load())
    wake_all(a);
}

}  // namespace

RowFeed::RowFeed(const SurfaceLayout& layout, const float* values, int16_t rows, int16_t columns,
                 int16_t* points, unsigned threads, int16_t batch)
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
  if (batch <= 0) {
    // A batch of about kBatchValues, but small enough that every thread
    // has batches ahead from the start.
    const size_t most = std::max<size_t>(rows / (threads * kBatchesAhead), 1);
    batch_ = static_cast<int32_t>(
        std::clamp<size_t>(kBatchValues / static_cast<size_t>(std::max<int16_t>(columns, 1)), 1, most));
  } else {
    batch_ = std::min<int32_t>(batch, rows);
  }
  batches_ = (rows + batch_ - 1) / batch_;
  // A thread a batch at most: the others would have nothing to do.
  threads = std::min<unsigned>(threads, static_cast<unsigned>(batches_));
  if (threads <= 1)
    return;
  slot_size_ = 2 * (static_cast<size_t>(columns) + 2);
  ring_ = kBatchesAhead * threads;
  try {
    slots_.reset(new int16_t[ring_ * static_cast<size_t>(batch_) * slot_size_]);
    ready_.reset(new std::atomic<int32_t>[ring_]);
    lanes_.reset(new Lane[threads]);
  } catch (const std::bad_alloc&) {
    slots_.reset();
    return;  // no room to lay out ahead: row by row it is
  }
  for (size_t k = 0; k < ring_; ++k)
    ready_[k].store(-1, std::memory_order_relaxed);
  // Each thread lays out every `threads`-th batch, so their batches come in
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
  // Frees every place, so that no thread waits for one.
  for (size_t t = 0; t < threads_.size(); ++t) {
    lanes_[t].asked.store(rows_);
    wake_all(lanes_[t].asked);
  }
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
}

void RowFeed::work(unsigned first, unsigned every) {
  const int32_t ring = static_cast<int32_t>(ring_);
  Lane& lane = lanes_[first];
  for (int32_t b = static_cast<int32_t>(first); b < batches_; b += static_cast<int32_t>(every)) {
    // Batch b takes the place of batch b - ring, once that one is done
    // with: when the row after its last has been asked for.
    const int32_t freed_at = (b - ring + 1) * batch_;
    wait_for(lane.asked, lane.sleeping, [&](int32_t asked) { return asked >= freed_at; });
    if (stopping_.load())
      return;
    const int32_t end = std::min<int32_t>((b + 1) * batch_, rows_);
    for (int32_t r = b * batch_; r < end; ++r)
      lay_out_row(layout_, static_cast<int16_t>(r),
                  values_ + static_cast<size_t>(r) * static_cast<size_t>(columns_), columns_,
                  slot(r));
    change(ready_[static_cast<size_t>(b) % ring_], b, drawer_sleeping_);
  }
}

const int16_t* RowFeed::row(int16_t y1) {
  if (threads_.empty()) {
    lay_out_row(layout_, y1, values_ + static_cast<size_t>(y1) * static_cast<size_t>(columns_),
                columns_, points_);
    return points_;
  }
  if (y1 % batch_ == 0) {
    const int32_t b = y1 / batch_;
    // The batch before is done with: its place may take batch
    // b - 1 + ring, which is that of one thread.
    if (b > 0) {
      Lane& lane = lanes_[(static_cast<size_t>(b) - 1 + ring_) % threads_.size()];
      change(lane.asked, y1, lane.sleeping);
    }
    wait_for(ready_[static_cast<size_t>(b) % ring_], drawer_sleeping_,
             [&](int32_t laid) { return laid == b; });
  }
  return slot(y1);
}

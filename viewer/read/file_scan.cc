#include "file_scan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/parts.h"
#include "base/sleep_wait.h"
#include "block_scan.h"
#include "block_text.h"
#include "value_fold.h"

namespace {

// A file shorter than this many blocks after its header is read as before:
// the threads would cost more than they give.
constexpr size_t kFewestBlocks = 8;

// Blocks in flight: one a thread and a few, and for a long file up to three
// a thread, room to scan ahead of a thread that is slow to finish its block
// or is held off its core for a while (the blocks after it wait for their
// slots until it is done). The slots' room is taken once, and its pages
// touched on first use: a slot for every eight blocks of the file at most,
// beyond the first few, so that a file of only some tens of blocks does not
// spend on them what the room saves it.
constexpr size_t kSlotsPerThread = 3;
constexpr size_t kSpareSlots = 4;
constexpr size_t kMostSlots = 64;
constexpr size_t kBlocksPerSlot = 8;
// What the slots hold at most, a block's text and its values (four bytes
// for every two of text, at worst) three times the block: beside the store
// of a grid of gigabytes it is what the run takes over the store, so on many
// cores the slots stop short of three a thread, still at least one a thread
// and two more.
constexpr size_t kSlotsRoom = size_t{32} << 20;

}  // namespace

size_t file_scan_slots(size_t file_size, const ReadPlan& plan) {
  const size_t block = std::max<size_t>(plan.block, 64);
  const size_t blocks = file_size / block + 2;
  const size_t fewest = std::min<size_t>(plan.threads + kSpareSlots, kMostSlots);
  const size_t most = std::min<size_t>(kSlotsPerThread * plan.threads + kSpareSlots, kMostSlots);
  const size_t room = std::max<size_t>(kSlotsRoom / (3 * block), plan.threads + 2);
  return std::min(std::clamp(blocks / kBlocksPerSlot, fewest, most), room);
}

namespace {

// How far past its nominal end a block first reads to find its border;
// doubled while no white space turns up, up to a whole block more.
constexpr size_t kFirstLookAhead = 4096;

constexpr uint64_t kNever = UINT64_MAX;

// A word that waiting threads sleep on, rung only when one sleeps: who
// changes what they wait for rings after the change, and who sleeps counts
// itself a sleeper before it looks once more (all in the one order of
// sequentially consistent operations), so that one of the two sees the other.
// A thread that waits sleeps at once, with no spin: on a machine shared with
// other work the spin only takes the core from a thread that has work.
class Bell {
 public:
  void ring() {
    if (sleepers_.load() > 0) {
      word_.fetch_add(1);
      wake_all(word_);
    }
  }
  // Sleeps until ready() holds.
  template <class Ready>
  void wait_for(const Ready& ready) {
    if (ready())
      return;
    for (;;) {
      sleepers_.fetch_add(1);
      const uint32_t seen = word_.load();
      const bool now = ready();
      if (!now)
        sleep_while(word_, seen);
      sleepers_.fetch_sub(1);
      if (now || ready())
        return;
    }
  }

 private:
  std::atomic<uint32_t> word_ = 0;
  std::atomic<uint32_t> sleepers_ = 0;
};

struct Slot {
  // The block this slot is free for: the one ring's length before it is
  // counted and placed.
  std::atomic<uint64_t> ready_for = kNever;
  // Set by the thread that scans the block, for the block's number.
  std::atomic<uint64_t> scanned = kNever;
  std::atomic<uint64_t> left = kNever;  // its thread went on without placing it
  // Set by this thread: where the block's values go, as its number's low 32
  // bits over the store index (a store holds fewer than 2^32 places).
  std::atomic<uint64_t> offset = kNever;
  std::atomic<uint64_t> placer = kNever;  // who places it has claimed it
  std::atomic<uint64_t> parts_done = 0;  // counted and placed, two a block
  Bell freed;  // rung as the slot comes free for its next block

  // The block's results, written before `scanned` and read after it.
  off_t begin = -1;  // the border it begins at; -1: none in its span
  off_t end = -1;    // the border it ends at
  bool sure = false;   // read whole and cut at white space
  bool ends_text = false;  // the file ends in it
  bool ctrl_z = false;     // ... at a Ctrl-Z
  BlockScan scan;
  float last = 0;  // its last value

  BlockText text;
  std::vector<float> values;
  std::string scratch;
};

uint64_t tagged(uint64_t block, size_t index) {
  return (block << 32) | static_cast<uint64_t>(index);
}

class FileScan {
 public:
  FileScan(TextSource& source, ValueFill& fill, const ReadPlan& plan)
      : source_(source),
        fill_(fill),
        fd_(source.fd()),
        block_(std::max<size_t>(plan.block, 64)),
        threads_wanted_(plan.threads),
        fold_(plan.fold),
        slot_count_(file_scan_slots(source.file_size(), plan)) {}
  ~FileScan() { stop_threads(); }

  // False when the memory or the threads are not there; nothing is read then.
  bool set_up();
  void run();

 private:
  Slot& slot(uint64_t k) { return slots_[k % slot_count_]; }
  void work();
  bool read_block(Slot& s, uint64_t k);
  void scan(Slot& s, uint64_t k);
  void place(Slot& s, uint64_t k);
  // Whoever claims block k places it. Each block of a slot is placed once,
  // in turn, so the claim is had only from the slot's block before: a late
  // look at a slot gone on to another block claims nothing.
  uint64_t before(uint64_t k) const { return k >= slot_count_ ? k - slot_count_ : kNever; }
  bool claim(Slot& s, uint64_t k) {
    uint64_t was = before(k);
    return s.placer.compare_exchange_strong(was, k);
  }
  // The blocks counted that may not be placed yet: no older one, since the
  // block a ring later is counted only once its slot is free.
  uint64_t oldest_unplaced() const {
    return counted_ > slot_count_ ? counted_ - slot_count_ : 0;
  }
  void part_done(Slot& s, uint64_t k) {
    if (s.parts_done.fetch_add(1) % 2 == 1) {
      s.ready_for.store(k + slot_count_);
      s.freed.ring();
      counter_.ring();  // an offset may wait for the slot
    }
  }
  // An offset waiting for its slot to come free, and handing it out.
  bool offset_ready();
  void publish_offset();
  // For a scanning thread: places the blocks whose threads went on before
  // their offsets came, where the offsets have come since.
  void help_place();
  void stop_threads();

  TextSource& source_;
  ValueFill& fill_;
  const int fd_;
  const size_t block_;
  const unsigned threads_wanted_;
  ValueFold* const fold_;
  const size_t slot_count_;
  off_t base_ = 0;         // the file's offset where the window's text ends
  std::string prefix_;     // the window: block 0's text before base_
  size_t room_ = 0;        // a slot's text room
  std::unique_ptr<Slot[]> slots_;
  std::vector<std::thread> threads_;

  std::atomic<uint64_t> next_ = 0;         // the next block to claim
  std::atomic<uint64_t> stop_ = kNever;    // no block from this one on is needed
  Bell counter_;  // this thread's, waiting for a block to count
  std::atomic<bool> open_ = false;  // the threads may begin
  Bell gate_;

  // This thread's own: the blocks counted, and an offset waiting for its slot.
  uint64_t counted_ = 0;
  uint64_t pending_block_ = kNever;
  size_t pending_index_ = 0;
};

bool FileScan::set_up() {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0)
    return false;
  base_ = at;
  const std::string_view window = source_.window();
  // Block 0 is the window and a block of the file after it; every other
  // block reads a byte before its start, to see whether white space ends
  // there, and its look-ahead, up to a whole block more.
  room_ = window.size() + 2 * block_ + 2;
  try {
    prefix_.assign(window);
    slots_ = std::make_unique<Slot[]>(slot_count_);
    for (size_t j = 0; j < slot_count_; ++j) {
      Slot& s = slots_[j];
      s.text.reserve(room_);
      // Every value but the last takes two bytes or more.
      s.values.reserve(room_ / 2 + 2);
      s.ready_for.store(j);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The threads begin once all have started: starting one maps its stack,
  // which waits for the faults of those at work already, on their first
  // pages of the store.
  start_threads(threads_, threads_wanted_, [this](unsigned) {
    gate_.wait_for([this] { return open_.load(); });
    work();
  });
  open_.store(true);
  gate_.ring();
  if (threads_.empty())
    return false;
  source_.consume(window.size());
  return true;
}

void FileScan::stop_threads() {
  stop_.store(0);
  for (size_t j = 0; slots_ && j < slot_count_; ++j)
    slots_[j].freed.ring();
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
}

void FileScan::work() {
  for (;;) {
    const uint64_t k = next_.fetch_add(1);
    if (k >= stop_.load())
      return;
    Slot& s = slot(k);
    // The slot comes free once its block before is counted and placed; one
    // whose thread went on is placed here, once its offset has come.
    const uint64_t was = before(k);
    auto placeable = [&] {
      return s.left.load() == was && (s.offset.load() >> 32) == (was & 0xffffffff) &&
             s.placer.load() == before(was);
    };
    for (;;) {
      s.freed.wait_for([&] { return s.ready_for.load() == k || k >= stop_.load() || placeable(); });
      if (s.ready_for.load() == k || k >= stop_.load())
        break;
      if (claim(s, was))
        place(s, was);
    }
    if (k >= stop_.load())
      return;
    scan(s, k);
    s.scanned.store(k);
    counter_.ring();
    // The offset comes once the block before is counted; where it has not
    // come yet, this thread goes on without waiting for it, and the block is
    // placed by the first scanning thread to see its offset, at the latest
    // by the one that waits for its slot.
    const uint64_t tag = k << 32;
    auto offset_known = [&] { return (s.offset.load() & ~uint64_t{0xffffffff}) == tag; };
    if (!(offset_known() || k >= stop_.load())) {
      s.left.store(k);
      s.freed.ring();
    }
    if (offset_known() && claim(s, k))
      place(s, k);
    // Blocks that others left, their offsets come since.
    help_place();
  }
}

// Reads block k of the file into the slot and finds its borders: false when a
// read failed.
bool FileScan::read_block(Slot& s, uint64_t k) {
  s.text.clear();
  off_t from;
  size_t lead;  // bytes of the text before the block's nominal start
  if (k == 0) {
    std::memcpy(s.text.room(prefix_.size()), prefix_.data(), prefix_.size());
    s.text.grow(prefix_.size());
    from = base_;
    lead = prefix_.size();
  } else {
    from = base_ + static_cast<off_t>(k * block_) - 1;
    lead = 1;
  }
  const size_t end_from = lead + block_;  // the next block's nominal start
  bool at_end = false;
  // Reads until the text holds `want` bytes or the file ends.
  auto read_to = [&](size_t want) {
    while (!at_end && s.text.size() < want) {
      const size_t n = want - s.text.size();
      const ssize_t got = ::pread(fd_, s.text.room(n), n,
                                  from + static_cast<off_t>(s.text.size() - (k == 0 ? lead : 0)));
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        return false;
      if (got == 0)
        at_end = true;
      s.text.grow(static_cast<size_t>(got));
    }
    return true;
  };
  size_t look = std::min(kFirstLookAhead, block_);
  if (!read_to(end_from + look))
    return false;
  const char* d = s.text.data();
  auto raw = [&](size_t i) { return from + static_cast<off_t>(i - (k == 0 ? lead : 0)); };
  // The border it begins at: after the first white space from the byte
  // before its nominal start on, within its own span.
  size_t first = 0;
  if (k > 0) {
    first = kNever;
    const size_t span = std::min(s.text.size(), end_from - 1);
    for (size_t i = 1; i <= span; ++i)
      if (separates(d[i - 1])) {
        first = i;
        break;
      }
    if (first == kNever) {
      s.begin = -1;
      return true;
    }
  }
  s.begin = raw(first);
  // The border it ends at, the next block's, found the same way; or the end.
  size_t last = kNever;
  for (size_t i = end_from;;) {
    d = s.text.data();
    for (; i <= s.text.size(); ++i)
      if (separates(d[i - 1])) {
        last = i;
        break;
      }
    if (last != kNever)
      break;
    if (at_end) {
      last = s.text.size();
      s.ends_text = true;
      break;
    }
    if (look >= block_)
      return true;  // no white space for a whole block: not sure
    look = std::min(2 * look, block_);
    if (!read_to(end_from + look))
      return false;
  }
  if (last < first)  // the file ended before the block began
    last = first;
  s.end = raw(last);
  d = s.text.data();
  if (const void* z = std::memchr(d + first, 0x1a, last - first)) {
    last = static_cast<size_t>(static_cast<const char*>(z) - d);
    s.ends_text = true;
    s.ctrl_z = true;
  }
  s.scan.rest = std::string_view(d + first, last - first);  // the text to scan
  s.sure = true;
  return true;
}

void FileScan::scan(Slot& s, uint64_t k) {
  s.begin = s.end = -1;
  s.sure = s.ends_text = s.ctrl_z = false;
  s.scan = BlockScan{};
  s.values.clear();
  if (!read_block(s, k) || !s.sure)
    return;
  const std::string_view text = s.scan.rest;
  try {
    s.scan = scan_block(text, s.ends_text, s.values, s.scratch);
  } catch (const std::bad_alloc&) {
    // More values than the room reserved, and no memory for them: the
    // reads one by one take the block.
    s.values.clear();
    s.sure = false;
  }
  if (!s.values.empty())
    s.last = s.values.back();
}

void FileScan::place(Slot& s, uint64_t k) {
  const size_t at = static_cast<size_t>(s.offset.load() & 0xffffffff);
  const size_t n = std::min(s.values.size(), fill_.total() - at);
  if (fold_)
    fold_->take(s.values.data(), at, n);
  else
    std::copy(s.values.data(), s.values.data() + n, fill_.store() + at);
  part_done(s, k);
}

bool FileScan::offset_ready() {
  return pending_block_ != kNever && slot(pending_block_).ready_for.load() == pending_block_;
}

void FileScan::help_place() {
  for (size_t j = 0; j < slot_count_; ++j) {
    Slot& s = slots_[j];
    const uint64_t k = s.left.load();
    if (k != kNever && (s.offset.load() >> 32) == (k & 0xffffffff) && claim(s, k))
      place(s, k);
  }
}

void FileScan::publish_offset() {
  if (!offset_ready())
    return;
  Slot& s = slot(pending_block_);
  s.offset.store(tagged(pending_block_, pending_index_));
  pending_block_ = kNever;
  s.freed.ring();  // a thread may wait to place it
}

void FileScan::run() {
  // Where the reads one by one go on, when they must: the border of the
  // last block counted, with the text in front of it that they take first.
  off_t resume = base_;
  std::string resume_text = prefix_;
  bool resume_ends = false;
  pending_block_ = 0;
  pending_index_ = 0;
  for (uint64_t k = 0;; ++k) {
    Slot& s = slot(k);
    // This thread only counts and hands out offsets, what the others wait
    // for; the scanning threads place every block.
    for (;;) {
      publish_offset();
      if (s.scanned.load() == k)
        break;
      counter_.wait_for([&] { return s.scanned.load() == k || offset_ready(); });
    }
    // Its slot was free by the time it was scanned: its offset, if it came
    // free after the look above, goes out now.
    publish_offset();
    if (!s.sure || (k > 0 && s.begin != resume)) {
      // Not sure of this block, or it saw the file other than the one
      // before it did: the reads one by one go on from the last border.
      stop_.store(k);
      break;
    }
    const size_t n = std::min(s.values.size(), fill_.left());
    const bool full = n == fill_.left();
    const bool goes_on = !full && !s.scan.stopped && !s.ends_text;
    if (goes_on) {
      pending_block_ = k + 1;
      pending_index_ = fill_.total() - fill_.left() + n;
    }
    if (n == s.values.size()) {
      fill_.filled(n, s.scan.min, s.scan.max, s.last);
    } else if (n > 0) {
      // The range of the values counted, as the reads one by one keep it:
      // the first sets it and only a strictly larger or smaller one moves it.
      float lo = s.values[0], hi = s.values[0];
      for (size_t i = 1; i < n; ++i) {
        lo = s.values[i] < lo ? s.values[i] : lo;
        hi = s.values[i] > hi ? s.values[i] : hi;
      }
      fill_.filled(n, lo, hi, s.values[n - 1]);
    }
    counted_ = k + 1;
    resume = s.end;
    resume_text.clear();
    resume_ends = s.ctrl_z;
    if (!goes_on) {
      if (!full && s.scan.stopped)
        resume_text.assign(s.scan.rest);
      stop_.store(k + 1);
      part_done(s, k);
      break;
    }
    part_done(s, k);
  }
  stop_threads();
  // The blocks counted whose values no thread placed.
  for (uint64_t j = oldest_unplaced(); j < counted_; ++j)
    if (claim(slot(j), j))
      place(slot(j), j);
  if (fill_.left() > 0)
    source_.resume_at(resume, resume_text, resume_ends);
}

}  // namespace

namespace {

bool file_scan_can_read(const TextSource& source) {
  return source.mode() == TextSource::kDosText && source.may_read_ahead() &&
         source.window_ends_at_fd();
}

}  // namespace

bool file_scan_serves(const TextSource& source, const ReadPlan& plan) {
  if (plan.threads <= 1 || !file_scan_can_read(source))
    return false;
  const off_t at = ::lseek(source.fd(), 0, SEEK_CUR);
  struct stat status;
  if (at < 0 || ::fstat(source.fd(), &status) != 0)
    return false;
  return status.st_size - at >= static_cast<off_t>(kFewestBlocks * std::max<size_t>(plan.block, 64));
}

ValueReport read_file_values(TextSource& source, float* store, size_t rows, size_t columns,
                             const std::function<void()>& on_row, const ReadPlan& plan) {
  if (!file_scan_can_read(source))
    return read_values_in_blocks(source, store, rows, columns, on_row, plan);
  ValueFill fill(store, rows, columns, on_row);
  {
    FileScan scan(source, fill, plan);
    if (!scan.set_up())
      return read_values_in_blocks(source, store, rows, columns, on_row, ReadPlan{1, plan.block});
    // The first row begins before any of its text is waited for.
    fill.begin_row();
    scan.run();
    if (plan.fold)
      plan.fold->set_folded(fill.total() - fill.left());
  }
  fill.read_rest(source);
  return fill.finish();
}

#include "parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "base/cores.h"
#include "base/parts.h"
#include "block_scan.h"
#include "block_text.h"
#include "file_scan.h"
#include "base/sleep_wait.h"
#include "base/spin_pause.h"

namespace {

// Blocks in flight at most, whatever the number of threads: with a block of
// 128 KiB and its values (at worst one per two bytes) that is at most about
// 16 MiB of working space, twice that with a long file's blocks.
constexpr size_t kMostInFlight = 32;

// A block without white space beyond this many blocks' length is a number
// (or a word) of its own too long to cut: the reads one by one take over.
constexpr size_t kLongestUncut = 8;

// Blocks scanned on this thread before any thread is started.
constexpr size_t kBlocksAlone = 4;

// A file this long at least is read in blocks of kLongFileBlock bytes.
constexpr size_t kLongFile = size_t{64} << 20;
constexpr size_t kLongFileBlock = size_t{256} << 10;

struct Job {
  BlockText text;
  bool last = false;
  bool ready = false;  // its buffers are reserved
  std::vector<float> values;
  std::string scratch;
  BlockScan scan;
  std::atomic<bool> done = false;  // scanned
};

// Takes the job's working space before any text goes into it, so that a
// shortage of memory shows up here, where the work can still go on without
// the job, rather than halfway through a block.
bool make_ready(Job& job, size_t room) {
  if (job.ready)
    return true;
  try {
    job.text.reserve(room);
    job.values.reserve(room / 2 + 2);  // every value but the last takes two bytes or more
    job.scratch.reserve(room);
    job.ready = true;
  } catch (const std::bad_alloc&) {
    job.text = BlockText();
    job.values = std::vector<float>();
    job.scratch = std::string();
  }
  return job.ready;
}

void scan_job(Job& job) {
  job.values.clear();
  try {
    job.scan = scan_block(job.text, job.last, job.values, job.scratch);
  } catch (const std::bad_alloc&) {
    // A block beyond its reserved room, and no memory for more: the reads
    // one by one take it from its start.
    job.values.clear();
    job.scan = BlockScan{true, job.text, 0, 0};
  }
}

// The store's pages, mapped ahead of the values by the scanning threads when
// they have no block to scan: otherwise this thread, placing the values,
// takes a page fault every 1024 of them. Mapping a page writable keeps what
// it holds.
class StorePages {
 public:
  StorePages(float* store, size_t count) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t end = reinterpret_cast<uintptr_t>(store + count) / page * page;
    // The pages wholly inside the store; a small store is left alone.
    begin_ = (reinterpret_cast<uintptr_t>(store) + page - 1) / page * page;
    chunks_ = end > begin_ + kChunk ? (end - begin_) / kChunk : 0;
    last_ = end - begin_ - (chunks_ > 0 ? (chunks_ - 1) * kChunk : 0);
  }
  bool left() const { return next_.load(std::memory_order_relaxed) < chunks_; }
  // Maps the next chunk of pages, if any is left; false when none is.
  bool map_next() {
    const size_t k = next_.fetch_add(1, std::memory_order_relaxed);
    if (k >= chunks_)
      return false;
    // A kernel without the call leaves the faults to the placing.
    if (::madvise(reinterpret_cast<void*>(begin_ + k * kChunk), k + 1 == chunks_ ? last_ : kChunk,
                  MADV_POPULATE_WRITE) != 0)
      next_.store(chunks_, std::memory_order_relaxed);
    return true;
  }

 private:
  static constexpr uintptr_t kChunk = 2 << 20;
  uintptr_t begin_ = 0;
  size_t chunks_ = 0;
  uintptr_t last_ = 0;  // the last chunk's length
  std::atomic<size_t> next_ = 0;
};

// Scanning threads that take jobs in any order; the reader waits for each job
// in its turn. As many threads as can be started, maybe none. With no job to
// scan they map the store's pages.
//
// The hand-over takes no lock: with a lock, every thread that finished a
// block queued up on it, and this thread behind them, for longer than it
// takes to cut a block. This thread alone submits; a scanning thread claims
// the next job submitted, and looks out for one some microseconds before it
// sleeps. Each side wakes the other only when it sleeps: a wake-up is a
// system call, where a block scanned while the other looks out costs none.
// Who goes to sleep says so first and then looks once more, and who hands
// over makes the work visible first and then looks for sleepers (both in
// the one order of all sequentially consistent operations), so that one of
// the two always sees the other.
class Scanners {
 public:
  Scanners(unsigned threads, size_t slots, float* store, size_t count)
      : queue_(slots), pages_(store, count) {
    // As many as start: the ones started do the work.
    start_threads(threads_, threads, [this](unsigned) { work(); });
  }
  ~Scanners() {
    submitted_.fetch_or(kClosing);
    scanners_bell_.fetch_add(1);
    wake_all(scanners_bell_);
    for (std::thread& t : threads_)
      t.join();
  }
  size_t size() const { return threads_.size(); }
  // Never more jobs in flight than slots.
  void submit(Job* job) {
    job->done.store(false, std::memory_order_relaxed);
    const uint64_t n = submitted_.load(std::memory_order_relaxed);
    queue_[n % queue_.size()] = job;
    submitted_.store(n + 1);
    if (sleepers_.load() > 0) {
      scanners_bell_.fetch_add(1);
      wake_one(scanners_bell_);
    }
  }
  void wait(Job* job) {
    // A short wait spins; a longer one sleeps until the job's thread wakes it.
    if (spin_until([job] { return job->done.load(std::memory_order_acquire); }))
      return;
    reader_sleeping_.store(true);
    for (;;) {
      const uint32_t bell = reader_bell_.load();
      if (job->done.load())
        break;
      sleep_while(reader_bell_, bell);
    }
    reader_sleeping_.store(false, std::memory_order_relaxed);
  }

 private:
  void work() {
    for (;;) {
      uint64_t claimed = claimed_.load(std::memory_order_relaxed);
      const uint64_t seen = submitted_.load(std::memory_order_acquire);
      if (claimed < (seen & ~kClosing)) {
        if (!claimed_.compare_exchange_weak(claimed, claimed + 1, std::memory_order_relaxed))
          continue;
        Job* job = queue_[claimed % queue_.size()];
        scan_job(*job);
        job->done.store(true);
        if (reader_sleeping_.load()) {
          reader_bell_.fetch_add(1);
          wake_one(reader_bell_);
        }
        continue;
      }
      if (seen & kClosing)
        return;
      if (pages_.map_next())
        continue;
      if (spin_until([&] { return submitted_.load(std::memory_order_relaxed) != seen; }))
        continue;
      sleepers_.fetch_add(1);
      const uint32_t bell = scanners_bell_.load();
      if (submitted_.load() == seen)
        sleep_while(scanners_bell_, bell);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  static constexpr uint64_t kClosing = uint64_t{1} << 63;
  std::vector<Job*> queue_;  // a ring: job n in place n % slots
  std::atomic<uint64_t> submitted_ = 0;  // jobs submitted, and kClosing when done
  std::atomic<uint64_t> claimed_ = 0;    // jobs taken by a scanning thread
  std::atomic<unsigned> sleepers_ = 0;   // scanning threads asleep, or about to be
  std::atomic<bool> reader_sleeping_ = false;  // this thread, waiting for a job
  // What each side sleeps on: rung, once the work is visible, for a sleeper.
  std::atomic<uint32_t> scanners_bell_ = 0;
  std::atomic<uint32_t> reader_bell_ = 0;
  StorePages pages_;
  std::vector<std::thread> threads_;
};

// Reads a text in blocks: this thread cuts the blocks off the source and
// hands them out to be scanned, several at once when there are threads,
// then places their values in file order. Where the blocks can not go on
// (a block stopped early, the text ran out, memory ran short) the text not
// yet placed goes back to the source for the reads one by one.
class BlockReader {
 public:
  BlockReader(TextSource& source, ValueFill& fill, const ReadPlan& plan);
  // Places values until every place is filled, or until what is left is
  // the reads' one by one, in the source for them.
  void run();

 private:
  // Takes the memory that reading in blocks needs; false when the text is
  // not for blocks, or there is no memory to spare.
  bool set_up();
  // Cuts blocks into the free slots and has them scanned, while there is
  // text and room for it.
  void fill_slots();
  bool cut_block(Job& job);
  void start_threads_once_long();
  // Waits for the oldest block in flight and places its values.
  Job& take_next();
  // Gives `rest`, the text of the blocks in flight and the carry back to
  // the source, in file order.
  void hand_back(std::string_view rest);

  Job& at(size_t k) { return jobs_[(first_ + k) % job_count_]; }
  void wait(Job& job) {
    if (scanners_)
      scanners_->wait(&job);
  }

  TextSource& source_;
  ValueFill& fill_;
  const size_t block_;
  const unsigned threads_;
  size_t slots_;  // blocks in flight at most
  // The room of a job's text: what the header's reading left in the window,
  // and twice a block, the most that a block takes unless its white space
  // comes late. A block takes the window alone first, then the carry and
  // the rest of a block.
  const size_t room_;
  size_t job_count_ = 0;
  std::unique_ptr<Job[]> jobs_;  // a ring: the blocks in flight, from first_ on
  size_t first_ = 0;
  size_t in_flight_ = 0;
  BlockText carry_;             // the text after the last block cut off
  bool cut_all_ = false;        // no more blocks: the text has ended, or can not be cut
  size_t blocks_alone_ = 0;     // scanned on this thread before threads are started
  // Last, so that its threads are done with the jobs before they go.
  std::unique_ptr<Scanners> scanners_;
};

BlockReader::BlockReader(TextSource& source, ValueFill& fill, const ReadPlan& plan)
    : source_(source),
      fill_(fill),
      block_(std::max<size_t>(plan.block, 1)),
      // Reading ahead of the values is for a regular file: from a pipe or a
      // terminal each block is placed before the next is waited for.
      threads_(source.may_read_ahead() ? plan.threads : 1),
      // A few blocks more than the threads scan at once keep them busy while
      // this thread places values; more would only be fresh memory for this
      // thread to fault in as it reads, which on many cores is what holds
      // the reading back.
      slots_(threads_ <= 1 ? 1 : std::min<size_t>(threads_ + 4, kMostInFlight)),
      room_(2 * block_ + source.window().size()) {}

bool BlockReader::set_up() {
  // Plain text keeps its carriage returns as white space: the reads one by
  // one serve it, as they serve everything when there is no memory to spare.
  if (source_.mode() != TextSource::kDosText)
    return false;
  try {
    jobs_ = std::make_unique<Job[]>(slots_);
    job_count_ = slots_;
    carry_.reserve(block_);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return make_ready(jobs_[0], room_);
}

void BlockReader::run() {
  if (!set_up())
    return;
  while (fill_.left() > 0) {
    fill_slots();
    if (in_flight_ == 0) {
      // The text has run out, or there is no room for a block: what could
      // not be cut goes to the reads one by one, which also find the end.
      hand_back({});
      return;
    }
    Job& job = take_next();
    if (job.scan.stopped && fill_.left() > 0) {
      hand_back(job.scan.rest);
      return;
    }
  }
}

void BlockReader::fill_slots() {
  while (!cut_all_ && in_flight_ < slots_) {
    Job& job = at(in_flight_);
    if (!make_ready(job, room_)) {
      slots_ = std::max<size_t>(in_flight_, 1);  // as many in flight as there is room for
      return;
    }
    if (!cut_block(job))
      return;
    start_threads_once_long();
    ++in_flight_;
    if (!scanners_) {
      scan_job(job);
      job.done = true;
      return;  // on this thread, one block at a time
    }
    scanners_->submit(&job);
  }
}

// Cuts the next block off the source into job.text, carrying what follows
// the block's last white space over to the next. False when there is no
// block: the text has ended, or runs on too long without white space to be
// cut, and then the carry holds it.
bool BlockReader::cut_block(Job& job) {
  job.text.swap(carry_);
  carry_.clear();
  size_t searched = 0;
  for (;;) {
    // A block of block_ bytes, the carry included, fits in the carry's own
    // room too (the two swap their buffers), so that none grows as it
    // fills: growing takes fresh memory, which costs more than the reading.
    const size_t want = job.text.size() < block_ ? block_ - job.text.size() : block_;
    const size_t got = source_.take_raw(job.text.room(want), want);
    job.text.grow(got);
    if (got == 0) {
      // The end: the rest is the last block. Where a read failed, text may
      // have gone on: a number at the block's end is the reads' one by one.
      cut_all_ = true;
      job.last = !source_.cut_short();
      return !job.text.empty();
    }
    size_t cut = job.text.size();
    while (cut > searched && !separates(job.text[cut - 1]))
      --cut;
    if (cut > searched) {
      carry_.assign_tail(job.text, cut);
      job.text.cut(cut);
      job.last = false;
      return true;
    }
    searched = job.text.size();
    if (searched > kLongestUncut * block_) {
      carry_.swap(job.text);
      job.text.clear();
      cut_all_ = true;
      return false;
    }
  }
}

void BlockReader::start_threads_once_long() {
  // Threads cost more than they give on a short text: they start once the
  // text has run on past a few blocks read on this thread.
  if (threads_ <= 1 || cut_all_ || blocks_alone_ > kBlocksAlone || ++blocks_alone_ <= kBlocksAlone)
    return;
  try {
    scanners_ = std::make_unique<Scanners>(threads_, slots_, fill_.store(), fill_.total());
    if (scanners_->size() == 0)
      scanners_.reset();
  } catch (const std::bad_alloc&) {
  }
}

Job& BlockReader::take_next() {
  Job& job = at(0);
  // On this thread alone each block is done with before the next is cut,
  // so the next takes the same job and its memory, already in use.
  if (scanners_)
    first_ = (first_ + 1) % job_count_;
  --in_flight_;
  wait(job);
  const size_t n = std::min(job.values.size(), fill_.left());
  if (n == job.values.size()) {
    fill_.place(job.values.data(), n, job.scan.min, job.scan.max);
  } else if (n > 0) {
    // The range of the values placed, as the reads one by one keep it: the
    // first sets it and only a strictly larger or smaller value moves it,
    // so that of a 0 and a -0 the first stays (std::minmax_element would
    // take the last of equal largest ones).
    float lo = job.values[0], hi = job.values[0];
    for (size_t k = 1; k < n; ++k) {
      lo = job.values[k] < lo ? job.values[k] : lo;
      hi = job.values[k] > hi ? job.values[k] : hi;
    }
    fill_.place(job.values.data(), n, lo, hi);
  }
  return job;
}

void BlockReader::hand_back(std::string_view rest) {
  std::string back(rest);
  for (size_t k = 0; k < in_flight_; ++k) {
    wait(at(k));
    back += std::string_view(at(k).text);
  }
  in_flight_ = 0;
  back += std::string_view(carry_);
  carry_.clear();
  source_.unread(back);
}

}  // namespace

ReadPlan plan_for_this_machine(size_t file_size) {
  ReadPlan plan;
  plan.threads = usable_cores();
  // Each block is a hand-over between two threads: a file of hundreds of
  // blocks takes them twice as long, still hundreds, and the blocks in
  // flight a few tens of megabytes at most, beside a store of far more.
  if (plan.threads > 1 && file_size >= kLongFile)
    plan.block = kLongFileBlock;
  return plan;
}

ValueReport read_values(TextSource& source, float* store, size_t rows, size_t columns,
                        const std::function<void()>& on_row) {
  return read_values_folded(source, store, rows, columns, on_row, nullptr);
}

ValueReport read_values_folded(TextSource& source, float* store, size_t rows, size_t columns,
                               const std::function<void()>& on_row, ValueFold* fold) {
  ReadPlan plan = plan_for_this_machine(source.file_size());
  plan.fold = fold;
  if (file_scan_serves(source, plan))
    return read_file_values(source, store, rows, columns, on_row, plan);
  return read_values_in_blocks(source, store, rows, columns, on_row, plan);
}

ValueReport read_values_in_blocks(TextSource& source, float* store, size_t rows,
                                  size_t columns, const std::function<void()>& on_row,
                                  const ReadPlan& plan) {
  ValueFill fill(store, rows, columns, on_row);
  // The first row begins before any of its text is waited for.
  fill.begin_row();
  {
    BlockReader reader(source, fill, plan);
    reader.run();
  }
  // What the blocks did not place, the reads one by one take from the source.
  fill.read_rest(source);
  return fill.finish();
}

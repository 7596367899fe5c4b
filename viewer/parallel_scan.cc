#include "parallel_scan.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "block_scan.h"

namespace {

// Blocks in flight at most, whatever the number of threads: with a block of
// 128 KiB and its values (at worst one per two bytes) that is at most about
// 16 MiB of working space.
constexpr size_t kMostInFlight = 32;

// A block without white space beyond this many blocks' length is a number
// (or a word) of its own too long to cut: the reads one by one take over.
constexpr size_t kLongestUncut = 8;

// Blocks scanned on this thread before any thread is started.
constexpr size_t kBlocksAlone = 4;

struct Job {
  std::string text;
  bool last = false;
  bool ready = false;  // its buffers are reserved
  std::vector<float> values;
  std::string scratch;
  BlockScan scan;
  bool done = false;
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
    job.text = std::string();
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

// Scanning threads that take jobs in any order; the reader waits for each job
// in its turn. As many threads as can be started, maybe none.
class Scanners {
 public:
  Scanners(unsigned threads, size_t slots) {
    queue_.resize(slots);
    for (unsigned i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::exception&) {
        break;  // no room for another thread: the ones started do the work
      }
    }
  }
  ~Scanners() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
      t.join();
  }
  size_t size() const { return threads_.size(); }
  void submit(Job* job) {
    {
      std::lock_guard lock(mutex_);
      job->done = false;
      queue_[(head_ + queued_++) % queue_.size()] = job;
    }
    wake_.notify_one();
  }
  void wait(Job* job) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [job] { return job->done; });
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return closing_ || queued_ > 0; });
      if (queued_ == 0)
        return;
      Job* job = queue_[head_];
      head_ = (head_ + 1) % queue_.size();
      --queued_;
      lock.unlock();
      scan_job(*job);
      lock.lock();
      job->done = true;
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<Job*> queue_;  // a ring: never more jobs than slots
  size_t head_ = 0;
  size_t queued_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// Cuts the next block off the source into job.text, carrying what follows
// the block's last white space over in `carry`. False when the text has
// ended, or a block can not be cut (the carry then holds its text).
bool cut_block(TextSource& source, size_t block, std::string& carry, Job& job) {
  job.text.swap(carry);
  carry.clear();
  size_t searched = 0;
  for (;;) {
    bool got = source.take_raw(job.text, block);
    if (!got) {
      // The end: the rest is the last block.
      job.last = true;
      return !job.text.empty();
    }
    size_t cut = job.text.size();
    while (cut > searched && !separates(job.text[cut - 1]))
      --cut;
    if (cut > searched) {
      carry.assign(job.text, cut);
      job.text.resize(cut);
      job.last = false;
      return true;
    }
    searched = job.text.size();
    if (searched > kLongestUncut * block) {
      carry.swap(job.text);
      job.text.clear();
      return false;
    }
  }
}

}  // namespace

ReadPlan plan_for_this_machine() {
  ReadPlan plan;
  unsigned cores = std::thread::hardware_concurrency();
  // A process held to fewer cores (a container, taskset) gets that many.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    cores = cores == 0 ? static_cast<unsigned>(CPU_COUNT(&allowed))
                       : std::min(cores, static_cast<unsigned>(CPU_COUNT(&allowed)));
  plan.threads = std::max(1u, cores);
  return plan;
}

ValueReport read_values(TextSource& source, float* store, size_t rows, size_t columns,
                        const std::function<void()>& on_row) {
  return read_values_in_blocks(source, store, rows, columns, on_row, plan_for_this_machine());
}

ValueReport read_values_in_blocks(TextSource& source, float* store, size_t rows,
                                  size_t columns, const std::function<void()>& on_row,
                                  const ReadPlan& plan) {
  ValueFill fill(store, rows, columns, on_row);
  const size_t block = std::max<size_t>(plan.block, 1);
  // A few blocks more than the threads scan at once keep them busy while
  // this thread places values; more would only be fresh memory for this
  // thread to fault in as it reads, which on many cores is what holds the
  // reading back.
  size_t slots = plan.threads <= 1 ? 1 : std::min<size_t>(plan.threads + 4, kMostInFlight);
  std::vector<Job> jobs;
  std::string carry;
  bool blocks = source.mode() == TextSource::kDosText;
  // Plain text keeps its carriage returns as white space: the reads one by
  // one serve it, as they serve everything when there is no memory to spare.
  if (blocks) {
    try {
      jobs.resize(slots);
      carry.reserve(block);
    } catch (const std::bad_alloc&) {
      blocks = false;
    }
  }
  // What the first block takes: what the header's reading left in the
  // window, and a block more; later ones take the carry and a block.
  const size_t room = 2 * block + source.window().size();
  if (blocks && !make_ready(jobs[0], room))
    blocks = false;
  if (!blocks) {
    fill.read_rest(source);
    return fill.finish();
  }

  std::unique_ptr<Scanners> scanners;
  bool tried_threads = false;
  size_t blocks_alone = 0;
  bool text_left = true;
  bool handed_over = false;  // the reads one by one take the rest
  size_t first = 0;          // the jobs in flight, in file order: a ring
  size_t in_flight = 0;
  auto at = [&](size_t k) -> Job& { return jobs[(first + k) % jobs.size()]; };
  auto wait = [&](Job& job) {
    if (scanners) scanners->wait(&job);
  };

  while (fill.left() > 0) {
    while (text_left && in_flight < slots) {
      Job& job = at(in_flight);
      if (!make_ready(job, room)) {
        if (in_flight == 0) {
          // No room even for one block: the reads one by one go on.
          source.unread(carry);
          carry.clear();
          handed_over = true;
        }
        slots = std::max<size_t>(in_flight, 1);  // as many in flight as there is room for
        break;
      }
      if (!cut_block(source, block, carry, job)) {
        text_left = false;
        break;
      }
      if (job.last)
        text_left = false;
      // Threads cost more than they give on a short text: they start once the
      // text has run on past a few blocks read on this thread.
      if (!tried_threads && plan.threads > 1 && !job.last && ++blocks_alone > kBlocksAlone) {
        tried_threads = true;
        try {
          scanners = std::make_unique<Scanners>(plan.threads, slots);
          if (scanners->size() == 0)
            scanners.reset();
        } catch (const std::bad_alloc&) {
        }
      }
      ++in_flight;
      if (scanners) {
        scanners->submit(&job);
      } else {
        scan_job(job);
        job.done = true;
        break;  // on this thread, one block at a time
      }
    }
    if (in_flight == 0 || handed_over)
      break;
    Job& job = at(0);
    // On this thread alone each block is done with before the next is cut,
    // so the next takes the same job and its memory, already in use.
    if (scanners)
      first = (first + 1) % jobs.size();
    --in_flight;
    wait(job);
    const size_t n = std::min(job.values.size(), fill.left());
    if (n == job.values.size()) {
      fill.place(job.values.data(), n, job.scan.min, job.scan.max);
    } else {
      const auto [lo, hi] = std::minmax_element(job.values.begin(), job.values.begin() + n);
      fill.place(job.values.data(), n, *lo, *hi);
    }
    if (job.scan.stopped && fill.left() > 0) {
      // Back to the source go the rest of this block, the blocks after it
      // and the carry, in file order.
      std::string back(job.scan.rest);
      for (size_t k = 0; k < in_flight; ++k) {
        wait(at(k));
        back += at(k).text;
      }
      back += carry;
      carry.clear();
      in_flight = 0;
      source.unread(back);
      handed_over = true;
      break;
    }
  }
  // Every place filled: the blocks still in flight are of no use, but the
  // threads must be done with them before they go.
  for (size_t k = 0; k < in_flight; ++k)
    wait(at(k));
  scanners.reset();
  if (!handed_over && !carry.empty() && fill.left() > 0) {
    source.unread(carry);  // text that could not be cut into a block
    handed_over = true;
  }
  if (handed_over)
    fill.read_rest(source);
  return fill.finish();
}

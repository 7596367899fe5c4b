#include "png_file_stripes.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <zlib.h>

#include "base/parts.h"

size_t stripe_rows(size_t line_bytes) {
  return std::max<size_t>(kStripeBytes / std::max<size_t>(line_bytes, 1), 1);
}

namespace {

// A zlib stream's header for a 32 KiB window, deflate at level 1: the
// level's flags 0, and the check that makes it a multiple of 31.
constexpr uint8_t kHeader[2] = {0x78, 0x01};
static_assert((kHeader[0] << 8 | kHeader[1]) % 31 == 0);

// Stripes deflated that one thread may hold at once, until each is put in
// its place: two, so that it deflates the next while the last waits.
constexpr unsigned kOutputs = 2;

// The memory a deflater takes, as zlib gives it: a quarter of it for each
// of its window, the window's chains, the hash and the pending output at
// level 1 with the whole window and memory level 8, and some for its state.
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr size_t kDeflaterBytes =
    (size_t{1} << (kWindowBits + 2)) + (size_t{1} << (kMemLevel + 9)) + (size_t{16} << 10);

// What one thread keeps from stripe to stripe: its deflater, reset for each,
// the stripe's lines, and the stripes deflated, until each is put in its
// place.
class StripeDeflater {
 public:
  StripeDeflater() = default;
  StripeDeflater(const StripeDeflater&) = delete;
  StripeDeflater& operator=(const StripeDeflater&) = delete;
  ~StripeDeflater() {
    if (ready_)
      deflateEnd(&z_);
  }

  // The stripe's lines at `lines`, its kOutputs outputs of `room` each from
  // `outputs` on, and kDeflaterBytes at `memory` for the deflater.
  void use(uint8_t* lines, uint8_t* outputs, size_t room, uint8_t* memory) {
    in_ = lines;
    for (unsigned j = 0; j < kOutputs; ++j) out_[j] = outputs + j * room;
    room_ = room;
    memory_ = memory;
  }

  // Its deflater, made on the thread that is to use it, in the memory given
  // (or, should this zlib want more, in the C library's); false if there is
  // no memory for it. zlib clears the deflater's hash as it makes it, a
  // first touch of pages that took a quarter of a millisecond on one
  // thread for the 1000 x 1000 grid's fifteen deflaters.
  bool start() {
    if (ready_)
      return true;
    z_.zalloc = take;
    z_.zfree = give_back;
    z_.opaque = this;
    // Raw deflate (no header of its own), the whole window, as libpng's.
    ready_ = deflateInit2(&z_, 1, Z_DEFLATED, -kWindowBits, kMemLevel, Z_RLE) == Z_OK;
    return ready_;
  }

  uint8_t* lines() { return in_; }
  const uint8_t* deflated(unsigned j) const { return out_[j]; }

  // Deflates the first `bytes` of lines() into deflated(j), after the header
  // if `first`, and then, if `last`, the end of the stream; else a sync
  // flush. Gives the bytes written, 0 if they did not fit, and the Adler-32
  // of the lines in *adler.
  size_t deflate_stripe(size_t bytes, bool first, bool last, unsigned j, uLong* adler) {
    *adler = adler32(adler32(0, nullptr, 0), in_, static_cast<uInt>(bytes));
    if (deflateReset(&z_) != Z_OK)
      return 0;
    const size_t at = first ? sizeof kHeader : 0;
    uint8_t* const out = out_[j];
    std::copy(kHeader, kHeader + at, out);
    z_.next_in = in_;
    z_.avail_in = static_cast<uInt>(bytes);
    z_.next_out = out + at;
    z_.avail_out = static_cast<uInt>(room_ - at);
    const int status = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (z_.avail_in != 0 || (last ? status != Z_STREAM_END : status != Z_OK) || z_.avail_out == 0)
      return 0;
    return room_ - z_.avail_out;
  }

 private:
  // zlib's allocator: from the memory given while it lasts, in whole cache
  // lines; past it, the C library's.
  static voidpf take(voidpf opaque, uInt items, uInt size) {
    auto* self = static_cast<StripeDeflater*>(opaque);
    const size_t bytes = (size_t{items} * size + 63) / 64 * 64;
    if (kDeflaterBytes - self->used_ >= bytes) {
      uint8_t* const at = self->memory_ + self->used_;
      self->used_ += bytes;
      return at;
    }
    return std::calloc(items, size);
  }
  static void give_back(voidpf opaque, voidpf block) {
    auto* self = static_cast<StripeDeflater*>(opaque);
    const auto* at = static_cast<uint8_t*>(block);
    if (at < self->memory_ || at >= self->memory_ + kDeflaterBytes)
      std::free(block);
  }

  z_stream z_{};
  bool ready_ = false;
  uint8_t* in_ = nullptr;
  uint8_t* out_[kOutputs] = {};
  size_t room_ = 0;
  uint8_t* memory_ = nullptr;
  size_t used_ = 0;
};

// The stripes as the threads deflate them, each put in place after the
// bytes already there as soon as it is deflated: by the thread that
// deflated it while there is room, else by the calling thread, which alone
// makes room, so that the other threads take no memory of their own. A
// stripe left to the calling thread stays in its deflater's output until
// then, and no other is deflated into that output: so beside the bytes in
// place, which take only what the stripes deflate to, at most kOutputs
// stripes a deflater wait. The file is the same whatever the order: each
// stripe's place is kept in the pieces, which are written out in order.
class StripeQueue {
 public:
  // The stripe in an output, and its bytes.
  struct Deflated {
    size_t stripe;
    const uint8_t* bytes;
    size_t size;
  };

  // For `stripes` stripes put in place in `out`, deflated into `outputs`
  // outputs: the j-th of deflater k is k * kOutputs + j. Takes its memory
  // here, on the calling thread.
  StripeQueue(size_t stripes, size_t outputs, ::Deflated& out)
      : stripes_(stripes), out_(out), slots_(outputs) {}

  // For a thread of its own: the next stripe not yet taken, or none
  // (stripes) once all are taken or anything failed.
  size_t take() {
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_ || taken_ == stripes_ ? stripes_ : taken_++;
  }

  // For a thread of its own: `stripe` deflated into `output` (no bytes: it
  // failed). Returns once output `next` is free for the next stripe, true,
  // or anything failed, false.
  bool deflated(unsigned output, Deflated stripe, unsigned next) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (stripe.size == 0) {
      fail_held();
    } else if (fits(stripe.size)) {
      place(stripe);
    } else {
      slots_[output] = {stripe, true};
      changed_.notify_one();
    }
    freed_.wait(hold, [&] { return failed_ || !slots_[next].full; });
    return !failed_;
  }

  // For the calling thread: makes room for and puts in place the stripes
  // left to it, as they come, until all are in place; whenever none is
  // left to it, deflates the next not yet taken itself, with `deflate(s)`
  // into output 0. False if anything failed; *no_room if it was the room
  // for the stripes.
  template <class Deflate>
  bool place_all(const Deflate& deflate, bool* no_room) {
    const auto full = [](const Slot& slot) { return slot.full; };
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      changed_.wait(hold, [&] {
        return failed_ || placed_ == stripes_ || taken_ < stripes_ ||
               std::any_of(slots_.begin(), slots_.end(), full);
      });
      if (failed_ || placed_ == stripes_)
        return !failed_;
      if (std::none_of(slots_.begin(), slots_.end(), full)) {
        const size_t s = taken_++;
        hold.unlock();
        const Deflated own = deflate(s);
        hold.lock();
        if (own.size == 0) {
          fail_held();
          return false;
        }
        slots_[0] = {own, true};
      }
      if (!make_room()) {
        *no_room = true;
        fail_held();
        return false;
      }
      for (Slot& slot : slots_) {
        if (!slot.full) continue;
        place(slot.stripe);
        slot.full = false;
      }
      freed_.notify_all();
    }
  }

 private:
  struct Slot {
    Deflated stripe{};
    bool full = false;  // deflated, not yet put in place
  };

  // Room for the stripes waiting in the outputs, and ahead for those still
  // to come as much as those deflated took on average, and a quarter more:
  // the stripes to come are much like those before them, so that after the
  // first few the others' threads put their own in place. False if there
  // is no room.
  bool make_room() {
    size_t needed = 4;  // the check of the whole
    size_t done = placed_;
    for (const Slot& slot : slots_)
      if (slot.full) {
        needed += slot.stripe.size;
        ++done;
      }
    const size_t to_come = (out_.bytes.size() + needed) / std::max<size_t>(done, 1) *
                           (stripes_ - done);
    const size_t capacity = out_.bytes.capacity();
    if (capacity - out_.bytes.size() >= needed + to_come)
      return true;
    try {
      out_.bytes.reserve(std::max(out_.bytes.size() + needed + to_come + to_come / 4,
                                  capacity + capacity / 2));
    } catch (const std::bad_alloc&) {
      // Enough for those waiting will do.
      if (capacity - out_.bytes.size() >= needed)
        return true;
      try {
        out_.bytes.reserve(out_.bytes.size() + needed);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    return true;
  }

  // Whether `size` bytes, and the room for the check of the whole after
  // the last stripe, fit in place with no more memory.
  bool fits(size_t size) const { return out_.bytes.capacity() - out_.bytes.size() >= size + 4; }

  // Puts a stripe in place, after the bytes already there, and after the
  // last stripe the room for the check of the whole. There is room.
  void place(const Deflated& stripe) {
    out_.pieces[stripe.stripe] = {out_.bytes.size(), stripe.size};
    out_.bytes.insert(out_.bytes.end(), stripe.bytes, stripe.bytes + stripe.size);
    out_.bytes.insert(out_.bytes.end(), stripe.stripe + 1 == stripes_ ? 4 : 0, 0);
    if (++placed_ == stripes_)
      changed_.notify_one();
  }

  void fail_held() {
    failed_ = true;
    freed_.notify_all();
    changed_.notify_one();
  }

  const size_t stripes_;
  ::Deflated& out_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;  // the calling thread waits on it
  std::condition_variable freed_;    // the other threads wait on it
  size_t taken_ = 0;
  size_t placed_ = 0;
  bool failed_ = false;
};

}  // namespace

namespace {

// The stripes deflated on up to `threads` threads; *short_of_memory where
// what failed was a block of memory.
bool deflate_on_threads(size_t height, size_t line_bytes, unsigned threads, const FillLines& fill,
                        Deflated& out, std::string* err, bool* short_of_memory) {
  *short_of_memory = false;
  const size_t rows = stripe_rows(line_bytes);
  const size_t stripes = std::max<size_t>((height + rows - 1) / rows, 1);
  const unsigned parts = static_cast<unsigned>(std::clamp<size_t>(threads, 1, stripes));
  // Each output's room: more than deflate's bound for a stripe, with the
  // sync flush's empty stored block and the header.
  const size_t room = deflateBound(nullptr, static_cast<uLong>(rows * line_bytes)) + 32;
  std::vector<uLong> adlers;
  std::unique_ptr<uint8_t[]> block;
  std::vector<std::unique_ptr<StripeDeflater>> deflaters;
  std::unique_ptr<StripeQueue> queue;
  try {
    out.bytes.clear();
    out.pieces.assign(stripes, {});
    adlers.assign(stripes, 0);
    // Room at first for as much as a stripe's lines: the first stripes of
    // most pictures, which deflate to a few kilobytes each, are put in
    // place by their own threads.
    out.bytes.reserve(kStripeBytes);
    queue = std::make_unique<StripeQueue>(stripes, parts * kOutputs, out);
    deflaters.reserve(parts);
    for (unsigned k = 0; k < parts; ++k) deflaters.push_back(std::make_unique<StripeDeflater>());
    // Their lines, outputs and deflaters' memory in one block, for as many
    // of them as it has room for, the others given up, so that a run short
    // of memory deflates on fewer threads rather than fails: one block the
    // C library keeps for the next picture, where many of their own it
    // would give back and map again for each.
    const size_t each = rows * line_bytes + kOutputs * room + kDeflaterBytes;
    while (!deflaters.empty()) {
      block.reset(new (std::nothrow) uint8_t[deflaters.size() * each]);
      if (block)
        break;
      deflaters.pop_back();
    }
    if (deflaters.empty())
      throw std::bad_alloc();
    for (size_t k = 0; k < deflaters.size(); ++k) {
      uint8_t* const lines = block.get() + k * each;
      uint8_t* const outputs = lines + rows * line_bytes;
      deflaters[k]->use(lines, outputs, room, outputs + kOutputs * room);
    }
  } catch (const std::bad_alloc&) {
    *err = "out of memory";
    *short_of_memory = true;
    return false;
  }
  std::atomic<bool> no_memory{false};  // for a deflater
  // Stripe s deflated into `output`.
  const auto deflate_one = [&](unsigned output, size_t s) {
    StripeDeflater& deflater = *deflaters[output / kOutputs];
    if (!deflater.start()) {
      no_memory = true;
      return StripeQueue::Deflated{s, nullptr, 0};
    }
    const unsigned j = output % kOutputs;
    const size_t first = s * rows;
    const size_t count = std::min(rows, height - std::min(first, height));
    fill(first, count, deflater.lines());
    const size_t size =
        deflater.deflate_stripe(count * line_bytes, s == 0, s + 1 == stripes, j, &adlers[s]);
    return StripeQueue::Deflated{s, deflater.deflated(j), size};
  };
  bool placed = false;
  bool no_room = false;
  // Each thread takes the next stripe not yet taken, so that one held up
  // by the machine's other work leaves its stripes to the others; each but
  // the calling one deflates into its outputs in turn, and the calling one
  // makes room for the stripes between its own.
  run_in_parts(static_cast<unsigned>(deflaters.size()), [&](unsigned k) {
    if (k == 0) {
      placed = queue->place_all([&](size_t s) { return deflate_one(0, s); }, &no_room);
      return;
    }
    unsigned output = k * kOutputs;
    for (size_t s = queue->take(); s < stripes; s = queue->take()) {
      const unsigned next = output + 1 < (k + 1) * kOutputs ? output + 1 : k * kOutputs;
      if (!queue->deflated(output, deflate_one(output, s), next))
        break;
      output = next;
    }
  });
  if (!placed) {
    *short_of_memory = no_room || no_memory;
    *err = *short_of_memory ? "out of memory" : "can not deflate the picture";
    return false;
  }
  uLong adler = adlers[0];
  for (size_t s = 1; s < stripes; ++s) {
    const size_t count = std::min(rows, height - s * rows);
    adler = adler32_combine(adler, adlers[s], static_cast<z_off_t>(count * line_bytes));
  }
  // The check of the whole, in the room left for it after the last stripe.
  auto& [last_at, last_size] = out.pieces.back();
  for (int shift = 24; shift >= 0; shift -= 8)
    out.bytes[last_at + last_size++] = static_cast<uint8_t>(adler >> shift);
  return true;
}

}  // namespace

bool deflate_in_stripes(size_t height, size_t line_bytes, unsigned threads, const FillLines& fill,
                        Deflated& out, std::string* err) {
  bool short_of_memory = false;
  if (deflate_on_threads(height, line_bytes, threads, fill, out, err, &short_of_memory))
    return true;
  if (!short_of_memory || threads <= 1)
    return false;
  // The block for several threads' stripes can take all the room there is
  // and leave none for what they deflate to: on one thread the stripes
  // need the least, and deflate to the same bytes.
  std::vector<uint8_t>().swap(out.bytes);
  std::vector<std::pair<size_t, size_t>>().swap(out.pieces);
  err->clear();
  return deflate_on_threads(height, line_bytes, 1, fill, out, err, &short_of_memory);
}

#include "png_file_stripes.h"

#include <algorithm>
#include <atomic>
#include <memory>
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

// What one thread keeps from stripe to stripe: its deflater, reset for each,
// and the stripe's lines.
class StripeDeflater {
 public:
  StripeDeflater() = default;
  StripeDeflater(const StripeDeflater&) = delete;
  StripeDeflater& operator=(const StripeDeflater&) = delete;
  ~StripeDeflater() {
    if (ready_)
      deflateEnd(&z_);
  }

  // Room for stripes of up to `bytes` lines' bytes; false if there is none.
  bool start(size_t bytes) {
    // Raw deflate (no header of its own), the whole window, as libpng's.
    if (deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
      return false;
    ready_ = true;
    in_.reset(new (std::nothrow) uint8_t[bytes]);
    return in_ != nullptr;
  }

  uint8_t* lines() { return in_.get(); }

  // Deflates the first `bytes` of lines() into `out`, which has `room`,
  // after the header if `first`, and then, if `last`, the end of the
  // stream; else a sync flush. Gives the bytes written, 0 if they did not
  // fit, and the Adler-32 of the lines in *adler.
  size_t deflate_stripe(size_t bytes, bool first, bool last, uint8_t* out, size_t room,
                        uLong* adler) {
    *adler = adler32(adler32(0, nullptr, 0), in_.get(), static_cast<uInt>(bytes));
    if (deflateReset(&z_) != Z_OK)
      return 0;
    const size_t at = first ? sizeof kHeader : 0;
    std::copy(kHeader, kHeader + at, out);
    z_.next_in = in_.get();
    z_.avail_in = static_cast<uInt>(bytes);
    z_.next_out = out + at;
    z_.avail_out = static_cast<uInt>(room - at);
    const int status = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (z_.avail_in != 0 || (last ? status != Z_STREAM_END : status != Z_OK) || z_.avail_out == 0)
      return 0;
    return room - z_.avail_out;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  std::unique_ptr<uint8_t[]> in_;
};

}  // namespace

bool deflate_in_stripes(size_t height, size_t line_bytes, unsigned threads, const FillLines& fill,
                        Deflated& out, std::string* err) {
  const size_t rows = stripe_rows(line_bytes);
  const size_t stripes = std::max<size_t>((height + rows - 1) / rows, 1);
  const unsigned parts = static_cast<unsigned>(std::clamp<size_t>(threads, 1, stripes));
  // Each stripe's room: more than deflate's bound for it, with the sync
  // flush's empty stored block, the header and the check.
  std::vector<uLong> adlers;
  std::vector<std::unique_ptr<StripeDeflater>> deflaters;
  size_t room = 0;
  try {
    room = deflateBound(nullptr, static_cast<uLong>(rows * line_bytes)) + 32;
    out.bytes.resize(stripes * room);
    out.pieces.assign(stripes, {});
    adlers.assign(stripes, 0);
    deflaters.reserve(parts);
    // As many deflaters as there is room for, up to one a thread: what is
    // needed first is taken first, so that a run short of memory deflates
    // on fewer threads rather than fails.
    for (unsigned k = 0; k < parts; ++k) {
      auto deflater = std::make_unique<StripeDeflater>();
      if (!deflater->start(rows * line_bytes))
        break;
      deflaters.push_back(std::move(deflater));
    }
    if (deflaters.empty())
      throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    *err = "out of memory";
    return false;
  }
  // Each thread takes the next stripe not yet taken, so that one held up by
  // the machine's other work leaves its stripes to the others.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  run_in_parts(static_cast<unsigned>(deflaters.size()), [&](unsigned k) {
    StripeDeflater& deflater = *deflaters[k];
    for (size_t s = next++; s < stripes && !failed; s = next++) {
      const size_t first = s * rows;
      const size_t count = std::min(rows, height - std::min(first, height));
      fill(first, count, deflater.lines());
      uint8_t* at = out.bytes.data() + s * room;
      const size_t size = deflater.deflate_stripe(count * line_bytes, s == 0, s + 1 == stripes,
                                                  at, room - 4, &adlers[s]);
      if (size == 0) {
        failed = true;
        return;
      }
      out.pieces[s] = {s * room, size};
    }
  });
  if (failed) {
    *err = "can not deflate the picture";
    return false;
  }
  uLong adler = adlers[0];
  for (size_t s = 1; s < stripes; ++s) {
    const size_t count = std::min(rows, height - s * rows);
    adler = adler32_combine(adler, adlers[s], static_cast<z_off_t>(count * line_bytes));
  }
  auto& [last_at, last_size] = out.pieces.back();
  for (int shift = 24; shift >= 0; shift -= 8)
    out.bytes[last_at + last_size++] = static_cast<uint8_t>(adler >> shift);
  return true;
}

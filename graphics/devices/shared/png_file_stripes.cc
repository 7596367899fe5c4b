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
// the stripe's lines and room for their deflated bytes.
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
    in_bytes_ = bytes;
    // The bound of a whole stream, and room for the sync flush's empty
    // stored block and the header or the check beside it.
    out_bytes_ = deflateBound(&z_, static_cast<uLong>(bytes)) + 16;
    in_.reset(new (std::nothrow) uint8_t[in_bytes_]);
    out_.reset(new (std::nothrow) uint8_t[out_bytes_]);
    return in_ && out_;
  }

  uint8_t* lines() { return in_.get(); }

  // Deflates the first `bytes` of lines() into `piece`, after the header if
  // `first`, and then, if `last`, the end of the stream; else a sync flush.
  // Gives the Adler-32 of the lines in *adler. False if out of memory.
  bool deflate_stripe(size_t bytes, bool first, bool last, std::vector<uint8_t>& piece,
                      uLong* adler) {
    *adler = adler32(adler32(0, nullptr, 0), in_.get(), static_cast<uInt>(bytes));
    if (deflateReset(&z_) != Z_OK)
      return false;
    size_t at = first ? sizeof kHeader : 0;
    std::copy(kHeader, kHeader + at, out_.get());
    z_.next_in = in_.get();
    z_.avail_in = static_cast<uInt>(bytes);
    z_.next_out = out_.get() + at;
    z_.avail_out = static_cast<uInt>(out_bytes_ - at - 4);
    const int status = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
    // The room is more than the bound: all is taken in one call.
    if (z_.avail_in != 0 || (last ? status != Z_STREAM_END : status != Z_OK))
      return false;
    at = out_bytes_ - 4 - z_.avail_out;
    try {
      piece.assign(out_.get(), out_.get() + at);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  size_t in_bytes_ = 0, out_bytes_ = 0;
  std::unique_ptr<uint8_t[]> in_, out_;
};

}  // namespace

bool deflate_in_stripes(size_t height, size_t line_bytes, unsigned threads, const FillLines& fill,
                        Deflated& out, std::string* err) {
  const size_t rows = stripe_rows(line_bytes);
  const size_t stripes = std::max<size_t>((height + rows - 1) / rows, 1);
  std::vector<uLong> adlers;
  try {
    out.pieces.assign(stripes, {});
    adlers.assign(stripes, 0);
  } catch (const std::bad_alloc&) {
    *err = "out of memory";
    return false;
  }
  // Each thread takes the next stripe not yet taken, so that one held up by
  // the machine's other work leaves its stripes to the others.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const unsigned parts = static_cast<unsigned>(std::clamp<size_t>(threads, 1, stripes));
  run_in_parts(parts, [&](unsigned) {
    StripeDeflater deflater;
    if (!deflater.start(rows * line_bytes)) {
      failed = true;
      return;
    }
    for (size_t s = next++; s < stripes && !failed; s = next++) {
      const size_t first = s * rows;
      const size_t count = std::min(rows, height - std::min(first, height));
      fill(first, count, deflater.lines());
      if (!deflater.deflate_stripe(count * line_bytes, s == 0, s + 1 == stripes, out.pieces[s],
                                   &adlers[s])) {
        failed = true;
        return;
      }
    }
  });
  if (failed) {
    *err = "out of memory";
    return false;
  }
  uLong adler = adlers[0];
  for (size_t s = 1; s < stripes; ++s) {
    const size_t count = std::min(rows, height - s * rows);
    adler = adler32_combine(adler, adlers[s], static_cast<z_off_t>(count * line_bytes));
  }
  try {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.pieces.back().push_back(static_cast<uint8_t>(adler >> shift));
  } catch (const std::bad_alloc&) {
    *err = "out of memory";
    return false;
  }
  return true;
}

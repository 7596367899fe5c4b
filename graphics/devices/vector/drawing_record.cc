#include "drawing_record.h"

#include <algorithm>
#include <cmath>

#include "base/cores.h"
#include "base/huge_pages.h"
#include "base/parts.h"

namespace {

// Points a block holds at the least: as many as the blocks before it, from
// a few thousand to a few MiB's worth, the big ones in huge pages where the
// system gives them; a small record takes little, a big one few blocks.
constexpr size_t kFirstBlockPoints = size_t{1} << 14;
constexpr size_t kBlockPoints = size_t{1} << 21;

// Room for `more` items beyond those `v` holds, taken before anything is
// added so that a failure leaves the record as it was; twice the room
// there is where that is more, so that a record of many steps is not
// copied anew on each.
template <typename T>
void make_room(std::vector<T>& v, size_t more) {
  const size_t needed = v.size() + more;
  if (needed > v.capacity())
    v.reserve(std::max(needed, 2 * v.capacity()));
}

// n offsets, all 0.
std::unique_ptr<float[]> no_offsets(size_t n) {
  std::unique_ptr<float[]> offsets(new float[n]);
  std::fill(offsets.get(), offsets.get() + n, 0.0f);
  return offsets;
}

// Points a thread lays out at the least.
constexpr size_t kPointsAPart = size_t{1} << 16;

}  // namespace

void DrawingRecord::clear(const Viewport& viewport, uint8_t back_colour) {
  steps_.push_back({DrawnStep::Kind::kClear, viewport, {}, back_colour, 0, 0, 0});
}

void DrawingRecord::fill(const Viewport& viewport, size_t n, const int16_t* points,
                         const FillStyle& style, uint8_t outline_colour, const double* exact) {
  // Everything that may fail first, so that a failure leaves no step
  // without points and no store changed.
  make_room(steps_, 1);
  const bool new_block = blocks_.empty() || blocks_.back().room - blocks_.back().used < n;
  Block fresh;
  if (new_block) {
    make_room(blocks_, 1);
    size_t before = 0;
    for (const Block& b : blocks_) before += b.room;
    fresh.room = std::max(n, std::clamp(before, kFirstBlockPoints, kBlockPoints));
    fresh.points.reset(new int16_t[2 * fresh.room]);
    ask_for_huge_pages(fresh.points.get(), 2 * fresh.room * sizeof(int16_t));
    if (exact_ || exact)
      fresh.offsets = no_offsets(2 * fresh.room);
  }
  // The first step with exact points: the steps before it had none.
  std::vector<std::unique_ptr<float[]>> earlier;
  if (exact && !exact_) {
    earlier.reserve(blocks_.size());
    for (const Block& b : blocks_) earlier.push_back(no_offsets(2 * b.room));
  }
  if (!earlier.empty())
    for (size_t b = 0; b < blocks_.size(); ++b) blocks_[b].offsets = std::move(earlier[b]);
  if (exact)
    exact_ = true;
  if (new_block)
    blocks_.push_back(std::move(fresh));
  Block& block = blocks_.back();
  const size_t first = block.used;
  std::copy(points, points + 2 * n, block.points.get() + 2 * first);
  if (exact)
    for (size_t i = 0; i < 2 * n; ++i) {
      const double offset = exact[i] - points[i];
      block.offsets[2 * first + i] = std::fabs(offset) < 1.0 ? static_cast<float>(offset) : 0.0f;
    }
  block.used += n;
  steps_.push_back(
      {DrawnStep::Kind::kFill, viewport, style, outline_colour, blocks_.size() - 1, first, n});
}

const int16_t* DrawingRecord::fill_many(const Viewport& viewport, size_t count, size_t n,
                                        const LayOut& lay_out, const FillStyle& style,
                                        uint8_t outline_colour) {
  // A block of their own, taken with the steps' room before anything is
  // added.
  make_room(steps_, count);
  make_room(blocks_, 1);
  Block fresh;
  fresh.room = std::max<size_t>(count * n, 1);
  fresh.points.reset(new int16_t[2 * fresh.room]);
  ask_for_huge_pages(fresh.points.get(), 2 * fresh.room * sizeof(int16_t));
  if (exact_)
    fresh.offsets = no_offsets(2 * fresh.room);
  int16_t* const points = fresh.points.get();
  const size_t parts = std::clamp<size_t>(count * n / kPointsAPart, 1, std::min<size_t>(usable_cores(), std::max<size_t>(count, 1)));
  run_in_parts(static_cast<unsigned>(parts), [&](unsigned part) {
    for (size_t i = count * part / parts; i < count * (part + 1) / parts; ++i)
      lay_out(i, points + 2 * n * i);
  });
  fresh.used = count * n;
  blocks_.push_back(std::move(fresh));
  const size_t block = blocks_.size() - 1;
  for (size_t i = 0; i < count; ++i)
    steps_.push_back({DrawnStep::Kind::kFill, viewport, style, outline_colour, block, i * n, n});
  return points;
}

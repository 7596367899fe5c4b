/*
 * Picks the grid a view is drawn from, turns or reduces it as the view asks, and hands it to
 * draw_view. draws_views has to have answered true before draw does anything. draw then goes one
 * of two ways: a view that names a count of rows or columns, as separated may set them, gets its
 * grid from fewer, and another gets the level chosen by level_for, turned by seen_from. Turned and
 * reduced grids are kept in small caches owned here, so a pointer into them lasts only until a
 * later call drops its grid. Meanwhile a thread of its own may be making the pyramid, whose levels
 * join the choice as their values appear.
 */
#include "view_source.h"

#include <algorithm>
#include <cstdlib>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

#include "base/cores.h"
#include "base/parts.h"
#include "grid_reduce.h"
#include "view_draw.h"
#include "wide_layout.h"

namespace {

// The result is never below 0, where the search starts, so a grid of gaps alone gives 0. The work
// is split into one part per 2^20 values, at least one and at most `threads`: 5,000,000 values
// make 4 parts where that many threads are allowed.
float largest_value(const GridRef& grid, unsigned threads) {
  const size_t count = static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.columns);
  const unsigned parts =
      static_cast<unsigned>(std::clamp<size_t>(count >> 20, 1, std::max(threads, 1u)));
  std::vector<float> tops(parts, 0.0f);
  run_in_parts(parts, [&](unsigned part) {
    float top = 0;
    // Each part ends where the next begins, so rounding leaves no value out: 10 values in 3 parts
    // split at 3 and 6. A NaN compares false and, as the second argument of std::max, leaves top
    // as it was; as the first it would be taken.
    for (size_t i = count * part / parts; i < count * (part + 1) / parts; ++i)
      top = std::max(top, grid.values[i]);
    tops[part] = top;
  });
  return *std::max_element(tops.begin(), tops.end());
}

// The most of `whole` rows (or columns) that a screen whose largest
// coordinate that way is `most` sets `apart` pixels apart, by the layout's
// step: at least 1.
int most_apart(int whole, int64_t most, int apart, float scale, bool across) {
  const auto step = [&](int count) {
    const WideLayout l = across ? lay_out_wide(most, 1, 1, count, scale)
                                : lay_out_wide(1, most, count, 1, scale);
    return across ? l.stepx : l.stepy;
  };
  // The step falls as the count grows: the largest count whose step is far
  // enough, by halving.
  int lo = 1, hi = whole;
  while (lo < hi) {
    // Rounded up, so that lo = mid always moves on: with lo 3 and hi 4, mid is 4, while rounding
    // down would give 3 again and never end.
    const int mid = lo + (hi - lo + 1) / 2;
    if (step(mid) >= apart)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Where a view is seen from, brought to its quarter.
Turn turn_of_view(Side from, double turn) {
  // No turn keeps the side as given with a past of exactly 0, which seen_from and fewer test for
  // to leave out resampling. Otherwise the side counts as quarters: side number 1 turned on 10
  // degrees is 100 degrees.
  if (turn == 0)
    return {from, 0};
  return turn_of(90.0 * static_cast<int>(from) + turn);
}

// Compared exactly: a kept grid serves only the very same turn, never a near one.
bool same_turn(const Turn& a, const Turn& b) { return a.side == b.side && a.past == b.past; }

}  // namespace

ViewSource::ViewSource(std::vector<GridRef> levels, float scale, Side first_side,
                       float first_height, double first_turn)
    : scale_(scale), first_side_(first_side), first_height_(first_height),
      first_turn_(first_turn), threads_(usable_cores()) {
  for (const GridRef& grid : levels) {
    Level level;
    level.grid = grid;
    levels_.push_back(std::move(level));
  }
  if (!levels_.empty()) {
    pyramid_ = std::make_unique<GridPyramid>(levels_.front().grid);
    for (size_t i = 0; i < pyramid_->size(); ++i) {
      Level level;
      // The shape is known before the level is made; the null values mark it as not yet taken
      // over, until level_at sets them.
      level.grid = {nullptr, pyramid_->shape(i).rows, pyramid_->shape(i).columns};
      built_.push_back(std::move(level));
    }
  }
}

void ViewSource::picture_drawn() {
  std::lock_guard lock(start_);
  picture_drawn_ = true;
  start_pyramid();
}

// Called with start_ held, from both picture_drawn and draws_views, so whichever completes the
// conditions starts the thread, and only once.
void ViewSource::start_pyramid() {
  if (pyramid_started_ || !picture_drawn_ || !draws_views_ || !pyramid_ || pyramid_->size() == 0)
    return;
  // Set before the attempt, so a thread that could not be started is not tried again.
  pyramid_started_ = true;
  try {
    builder_ = std::thread([this] {
      // Below the views' threads, which take the cores first; the threads
      // it starts inherit its priority.
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
      pyramid_->build(threads_, stop_building_);
    });
  } catch (const std::system_error&) {
    // No thread for it: views are drawn from the stores given.
  }
}

// Runs on the calling thread; having no pyramid to make counts as success.
bool ViewSource::build_pyramid(unsigned threads) {
  return !pyramid_ || pyramid_->build(threads, stop_building_);
}

// The search reads the whole grid, so it is done once per level; this relies on the stores staying
// unchanged.
void ViewSource::know_top(Level& level) {
  if (level.top_known)
    return;
  level.top = largest_value(level.grid, threads_);
  level.top_known = true;
}

bool ViewSource::draws_views(int screen_width, int screen_height) {
  if (levels_.empty())
    return false;
  Level& first = levels_.back();
  know_top(first);
  const GridRef shape = shape_seen(first.grid, turn_of_view(first_side_, first_turn_));
  // The sizes are checked before the casts: 32768 - 1 = 32767 is the largest coordinate an int16_t
  // holds. The answer is kept, and draw refuses views while it is false.
  draws_views_ = screen_width >= 1 && screen_height >= 1 && screen_width <= 32768 &&
                 screen_height <= 32768 &&
                 lays_out_unwrapped(static_cast<int16_t>(screen_width - 1),
                                    static_cast<int16_t>(screen_height - 1), shape.rows,
                                    shape.columns, scale_, first.top);
  std::lock_guard lock(start_);
  start_pyramid();
  return draws_views_;
}

ViewSource::~ViewSource() { stop_pyramid(); }

void ViewSource::stop_pyramid() {
  // The flag is never lowered again, so a build_pyramid called after this is handed it raised as
  // well. The join comes before the members go, since the thread uses pyramid_; a second call
  // finds nothing to join.
  stop_building_.store(true);
  if (builder_.joinable())
    builder_.join();
}

// Counts of the first picture's store, even where a view would be drawn from a finer level.
ViewGrid ViewSource::view_grid(Side from, double turn) const {
  if (levels_.empty())
    return {};
  const GridRef shape = shape_seen(levels_.back().grid, turn_of_view(from, turn));
  return {shape.rows, shape.columns};
}

size_t ViewSource::level_for(const SurfaceView& view) const {
  if (levels_.empty())
    return 0;
  const Turn turn = turn_of_view(view.from, view.turn);
  size_t best = levels_.size() - 1;
  size_t most = 0, own = 0;
  const auto consider = [&](size_t index, const GridRef& grid) {
    const GridRef shape = shape_seen(grid, turn);
    const size_t places = static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.columns);
    const size_t its_own = static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.columns);
    // The divisions are whole: 400 columns need a screen 801 wide, as 800 / 400 is 2 but 799 / 400
    // only 1. With no grid passing, best stays at the first picture's store.
    if ((places > most || (places == most && its_own < own)) &&
        (view.screen_width - 1) / shape.columns >= 2 &&
        (view.screen_height - 1) / shape.rows >= 2) {
      best = index;
      most = places;
      own = its_own;
    }
  };
  for (size_t i = 0; i < levels_.size(); ++i)
    consider(i, levels_[i].grid);
  // Only levels already made are considered, so the same view may get another level once the
  // builder has gone further.
  for (size_t i = 0; i < built_.size(); ++i)
    if (pyramid_->values(i))
      consider(levels_.size() + i, built_[i].grid);
  return best;
}

ViewSource::Level& ViewSource::level_at(size_t index) {
  if (index < levels_.size())
    return levels_[index];
  // An index past the given stores must come from level_for, which numbers a pyramid level only
  // when its values are there.
  Level& level = built_[index - levels_.size()];
  if (!level.grid.values) {
    level.grid.values = pyramid_->values(index - levels_.size());
    // The highest of every block is the highest of the grid.
    know_top(levels_.back());
    level.top = levels_.back().top;
    level.top_known = true;
  }
  return level;
}

// From the south with no turn the level's own grid is returned without a copy. Otherwise the
// values belong to the level, and a later call for another turn or level may free them.
GridRef ViewSource::seen_from(Level& level, Turn turn) {
  if (turn.side == Side::kSouth && turn.past == 0)
    return level.grid;
  GridRef shape = shape_seen(level.grid, turn);
  level.turned_use = ++turned_uses_;
  if (!level.turned || !same_turn(level.turned_to, turn)) {
    // Freed before the new grid is allocated, so the two are never held together, and so this
    // level is not counted among the kept ones below.
    level.turned.reset();
    // Room for this one: the turned grids of the levels drawn from least
    // lately go first.
    for (;;) {
      Level* oldest = nullptr;
      size_t kept = 0;
      for (std::vector<Level>* of : {&levels_, &built_})
        for (Level& other : *of)
          if (other.turned) {
            ++kept;
            if (!oldest || other.turned_use < oldest->turned_use)
              oldest = &other;
          }
      // Stops with at most one other turned grid left, which makes two with the new one. Past this
      // line at least two were found, so oldest is set.
      if (kept < kTurnedKept)
        break;
      oldest->turned.reset();
    }
    const size_t count = static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.columns);
    auto* room = static_cast<float*>(std::malloc(count * sizeof(float)));
    if (!room) {
      // The level is left without a turned grid, so the next view of this turn tries again.
      shape.values = nullptr;
      return shape;
    }
    level.turned = std::unique_ptr<float, void (*)(void*)>(room, std::free);
    see_grid(level.grid, turn, room, threads_);
    level.turned_to = turn;
  }
  shape.values = level.turned.get();
  return shape;
}

// Fills the caches of levels and reduced grids without a lock, so two draws must not run at once.
bool ViewSource::draw(const SurfaceView& view, Screen& target, const std::atomic<uint64_t>& latest,
                      uint64_t generation) {
  if (levels_.empty() || !draws_views_)
    return false;
  GridRef grid;
  float top = 0;
  const Turn turn = turn_of_view(view.from, view.turn);
  // A count left at 0 means all the rows or columns of the first picture's grid as seen from this
  // turn.
  if (view.rows > 0 || view.columns > 0) {
    const GridRef shape = shape_seen(levels_.back().grid, turn);
    grid = fewer(turn, view.rows > 0 ? view.rows : shape.rows,
                 view.columns > 0 ? view.columns : shape.columns, top);
  } else {
    Level& level = level_at(level_for(view));
    // Resampling keeps every value within those around it: the level's
    // largest stays the largest of the grid turned.
    know_top(level);
    grid = seen_from(level, turn);
    top = level.top;
  }
  if (!grid.values)
    return false;
  // At the first picture's height the values are taken as they stand.
  const float height = view.height == first_height_ ? 1.0f : view.height / first_height_;
  // Any number other than `generation` stops the drawing, not just a higher one. Relaxed order is
  // enough, as no other data is read on the strength of it.
  return draw_view(grid, top, height, scale_, view, target,
                   [&] { return latest.load(std::memory_order_relaxed) != generation; },
                   threads_);
}

// Works from shapes alone and draws nothing. Where either count has to fall, both are set: 400
// rows cut to 150 with all 300 columns kept gives 150 and 300. Where neither does, both stay 0 and
// draw chooses a level.
SurfaceView ViewSource::separated(SurfaceView view, int rows_apart, int columns_apart) const {
  view.rows = 0;
  view.columns = 0;
  if (levels_.empty() || view.screen_width < 1 || view.screen_height < 1)
    return view;
  // The first picture's grid, as seen from the view's side.
  const GridRef shape = shape_seen(levels_.back().grid, turn_of_view(view.from, view.turn));
  const int rows = most_apart(shape.rows, view.screen_height - 1, rows_apart, scale_, false);
  const int columns =
      most_apart(shape.columns, view.screen_width - 1, columns_apart, scale_, true);
  if (rows < shape.rows || columns < shape.columns) {
    view.rows = rows;
    view.columns = columns;
  }
  return view;
}

// The counts are those seen from the turn. The values returned belong to fewer_ and last until
// later calls push them out.
GridRef ViewSource::fewer(Turn turn, int rows, int columns, float& top) {
  const Side from = turn.side;
  const GridRef finest = levels_.front().grid;
  const bool across = crosswise(from);
  GridRef between;  // the first picture's grid turned, between two sides
  if (turn.past != 0) {
    between = seen_from(levels_.back(), turn);
    if (!between.values)
      return {nullptr, rows, columns};
    rows = std::min(rows, between.rows);
    columns = std::min(columns, between.columns);
  } else {
    // From a crosswise side the grid's columns are seen as rows: 1000 rows by 600 columns allow at
    // most 600 rows and 1000 columns.
    rows = std::min(rows, across ? finest.columns : finest.rows);
    columns = std::min(columns, across ? finest.rows : finest.columns);
  }
  // Compared after the counts are limited, so a request for too many rows finds the grid kept for
  // the limit.
  for (size_t i = 0; i < fewer_.size(); ++i) {
    if (same_turn(fewer_[i].turn, turn) && fewer_[i].rows == rows &&
        fewer_[i].columns == columns) {
      // Moves the match to the end and keeps the others in order: A B C D with B asked for becomes
      // A C D B. The front is thus the one used least lately, which is what the erase below drops.
      std::rotate(fewer_.begin() + static_cast<std::ptrdiff_t>(i),
                  fewer_.begin() + static_cast<std::ptrdiff_t>(i) + 1, fewer_.end());
      top = fewer_.back().top;
      return {fewer_.back().values.get(), rows, columns};
    }
  }
  // As --rows reduces: from the grid as read, seen from the south, then
  // turned to the side, as the program turns its reduced first picture;
  // the grid as read is never turned whole for it. Between two sides, the
  // first picture's grid turned, then reduced.
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  auto* room = static_cast<float*>(std::malloc(count * sizeof(float)));
  if (!room)
    return {nullptr, rows, columns};
  if (between.values) {
    reduce_grid(between.values, static_cast<size_t>(between.rows),
                static_cast<size_t>(between.columns), room, static_cast<size_t>(rows),
                static_cast<size_t>(columns), threads_);
  } else {
    // The counts are swapped back for the reduction: 150 rows by 300 columns seen crosswise are
    // reduced as 300 by 150, and turn_grid then makes them 150 by 300.
    const size_t south_rows = static_cast<size_t>(across ? columns : rows);
    const size_t south_columns = static_cast<size_t>(across ? rows : columns);
    reduce_grid(finest.values, static_cast<size_t>(finest.rows), static_cast<size_t>(finest.columns),
                room, south_rows, south_columns, threads_);
    if (from != Side::kSouth) {
      auto* turned = static_cast<float*>(std::malloc(count * sizeof(float)));
      if (!turned) {
        // Until kept.values takes it over, room has no owner, so this way out has to free it by
        // hand.
        std::free(room);
        return {nullptr, rows, columns};
      }
      turn_grid({room, static_cast<int>(south_rows), static_cast<int>(south_columns)}, from,
                turned, threads_);
      std::free(room);
      room = turned;
    }
  }
  if (fewer_.size() >= kFewerKept)
    fewer_.erase(fewer_.begin());
  Fewer kept;
  kept.turn = turn;
  kept.rows = rows;
  kept.columns = columns;
  kept.values = std::unique_ptr<float, void (*)(void*)>(room, std::free);
  // Measured on the reduced values themselves, and kept with them so that a later match needs no
  // search.
  kept.top = largest_value({room, rows, columns}, threads_);
  top = kept.top;
  fewer_.push_back(std::move(kept));
  // Moving the unique_ptr into fewer_ leaves the buffer at its address, so room is still good
  // here.
  return {room, rows, columns};
}

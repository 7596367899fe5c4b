// The views drawn from the pyramid's levels: which level a view's screen
// takes, and that its picture is that level's grid's, drawn the plain way.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "grid_reduce.h"
#include "grid_rotate.h"
#include "plain_picture.h"
#include "view_source.h"

namespace {

std::vector<float> ripple(int rows, int columns) {
  return ripple_grid(rows, columns, 0.0007f, 0.02f);
}

// Levels below a 1200 x 1000 grid: 600 x 500, 300 x 250, 150 x 125,
// numbered 1 to 3 after the grid's own 0.
class PyramidView : public testing::Test {
 protected:
  static constexpr int kRows = 1200, kColumns = 1000;
  PyramidView()
      : grid_(ripple(kRows, kColumns)),
        source_({GridRef{grid_.data(), kRows, kColumns}}, 1.0f, Side::kSouth, 1.0f) {}

  static SurfaceView whole(int width, int height, Side from = Side::kSouth) {
    return SurfaceView{from, 1.0f, width, height, 0, 0};
  }

  std::vector<float> grid_;
  ViewSource source_;
};

// Before the pyramid is made every view is drawn from the grid; then from
// the level of the most places whose rows and columns its screen sets a
// pixel apart, the side's rows and columns counted.
TEST_F(PyramidView, TheFinestLevelTheScreenSetsApart) {
  EXPECT_EQ(source_.level_for(whole(1280, 960)), 0u);
  ASSERT_TRUE(source_.build_pyramid(4));
  struct Case {
    int width, height;
    Side from;
    size_t level;
  };
  const Case cases[] = {
      {2001, 2401, Side::kSouth, 0},  // the grid's own set apart
      {2000, 2401, Side::kSouth, 1},  // one column too close
      {2401, 2001, Side::kEast, 0},   // seen from the east, 1000 rows of 1200 columns
      {2401, 2001, Side::kSouth, 1},
      {1280, 960, Side::kSouth, 2},   // 639 and 479 at most
      {2000, 1201, Side::kSouth, 1},  // 1200 sets 600 rows apart
      {400, 301, Side::kSouth, 3},
      {400, 300, Side::kSouth, 0},    // not even 150 rows
      {100, 80, Side::kSouth, 0},     // none set apart: the first picture's store
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " from "
                                    << static_cast<int>(c.from));
    EXPECT_EQ(source_.level_for(whole(c.width, c.height, c.from)), c.level);
  }
}

// A view drawn from a level is the plain picture of that level's grid, the
// grid reduced to it step by step as the pyramid makes it, whole or in
// part, and turned.
TEST_F(PyramidView, ALevelsViewIsThePictureOfItsGrid) {
  ASSERT_TRUE(source_.draws_views(640, 480));
  ASSERT_TRUE(source_.build_pyramid(4));
  std::vector<float> half(600 * 500), quarter(300 * 250);
  reduce_grid(grid_.data(), kRows, kColumns, half.data(), 600, 500, 1);
  reduce_grid(half.data(), 600, 500, quarter.data(), 300, 250, 1);
  const std::atomic<uint64_t> latest{3};
  {
    Screen target{1280, 960, std::vector<uint8_t>(1280 * 960, 9)};
    ASSERT_TRUE(source_.draw(whole(1280, 960), target, latest, 3));
    const Screen want = plain_picture(quarter, 300, 250, 1280, 960);
    EXPECT_EQ(target.pixels, want.pixels);
  }
  {
    // A part of the 2400 x 1800 screen, drawn from 600 x 500.
    const Screen want = plain_picture(half, 600, 500, 2400, 1800);
    SurfaceView view = whole(2400, 1800);
    view.left = 900;
    view.top = 700;
    Screen target{640, 480, std::vector<uint8_t>(640 * 480, 9)};
    ASSERT_TRUE(source_.draw(view, target, latest, 3));
    size_t differ = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        differ += target.at(x, y) != want.at(x + 900, y + 700);
    EXPECT_EQ(differ, 0u);
  }
  {
    // From the north: the level turned, both ways run backwards.
    std::vector<float> turned(quarter.rbegin(), quarter.rend());
    Screen target{1280, 960, std::vector<uint8_t>(1280 * 960, 9)};
    ASSERT_TRUE(source_.draw(whole(1280, 960, Side::kNorth), target, latest, 3));
    EXPECT_EQ(target.pixels, plain_picture(turned, 300, 250, 1280, 960).pixels);
  }
}

// Once the first picture is drawn and views are, the pyramid is made on a
// thread of its own, and views take its levels as they come; a source that
// goes meanwhile stops it first.
TEST_F(PyramidView, MadeInTheBackgroundOnceThePictureIsDrawn) {
  const SurfaceView small = whole(1280, 960);
  source_.picture_drawn();
  EXPECT_EQ(source_.level_for(small), 0u);  // no views asked yet
  ASSERT_TRUE(source_.draws_views(640, 480));
  for (int i = 0; i < 2000 && source_.level_for(small) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(source_.level_for(small), 2u);
  // Another source, gone as soon as it starts.
  ViewSource brief({GridRef{grid_.data(), kRows, kColumns}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(brief.draws_views(640, 480));
  brief.picture_drawn();
}

// Between two sides a level is chosen by its turned grid: the one whose
// grid turned so has the most places that the screen sets apart.
TEST_F(PyramidView, BetweenTwoSidesTheLevelOfItsTurnedGrid) {
  ASSERT_TRUE(source_.build_pyramid(4));
  const Turn turn = turn_of(30);
  const GridRef own = shape_seen({nullptr, kRows, kColumns}, turn);
  SurfaceView view = whole(2 * own.columns + 1, 2 * own.rows + 1);
  view.turn = turn.past;
  EXPECT_EQ(source_.level_for(view), 0u);
  --view.screen_width;
  EXPECT_EQ(source_.level_for(view), 1u);
  // 1100 x 1300 sets the 600 x 500 level apart from the south, but not
  // its 30 degrees' turned grid, about 733 x 770.
  view = whole(1100, 1300);
  EXPECT_EQ(source_.level_for(view), 1u);
  view.turn = turn.past;
  EXPECT_EQ(source_.level_for(view), 2u);
}

// Turned between two sides, a long grid and its first level both come to
// the largest turned grid, their places spread: the level is taken, whose
// block maxima the resampling then steps across less widely.
TEST(PyramidTurnedView, OfTurnedGridsAlikeTheLevelOfFewerPlaces) {
  const std::vector<float> grid = ripple(2, 20000);
  ViewSource source({GridRef{grid.data(), 2, 20000}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.build_pyramid(2));
  const Turn turn = turn_of(45);
  const GridRef own = shape_seen({nullptr, 2, 20000}, turn);
  const GridRef first = shape_seen({nullptr, 1, 10000}, turn);
  ASSERT_EQ(own.rows, first.rows);
  ASSERT_EQ(own.columns, first.columns);
  SurfaceView view{Side::kSouth, 1.0f, 2 * own.columns + 1, 2 * own.rows + 1, 0, 0};
  view.turn = turn.past;
  EXPECT_EQ(source.level_for(view), 1u);
  // From the south the grid's own 20000 columns want a screen 40001 wide.
  view.turn = 0;
  view.screen_width = 40001;
  EXPECT_EQ(source.level_for(view), 0u);
}

// The grid with a lake and a gap along its west edge, as nodata leaves it.
std::vector<float> lake(int rows, int columns) {
  std::vector<float> v = ripple(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float dr = static_cast<float>(r - rows / 3), dc = static_cast<float>(c - columns / 2);
      if (dr * dr + dc * dc < static_cast<float>(rows * columns) / 40.0f || c < (r % 50))
        v[static_cast<size_t>(r) * columns + c] = NAN;
    }
  return v;
}

// A view between two sides, of a grid with gaps, drawn from a level is the
// plain picture of that level's grid turned so (the level resampled as
// the grid is), whichever levels were turned before it.
TEST(PyramidTurnedView, ALevelsTurnedViewIsThePictureOfItsGridTurned) {
  const int rows = 1200, columns = 1000;
  const std::vector<float> grid = lake(rows, columns);
  ViewSource source({GridRef{grid.data(), rows, columns}}, 1.0f, Side::kSouth, 1.0f);
  ASSERT_TRUE(source.draws_views(640, 480));
  ASSERT_TRUE(source.build_pyramid(4));
  std::vector<float> half(600 * 500), quarter(300 * 250);
  reduce_grid(grid.data(), rows, columns, half.data(), 600, 500, 1);
  reduce_grid(half.data(), 600, 500, quarter.data(), 300, 250, 1);
  const std::atomic<uint64_t> latest{1};
  struct Step {
    double degrees;
    const std::vector<float>* level;
    int level_rows, level_columns;
    size_t index;
  };
  // Back to a level whose turned grid has given way to later ones.
  const Step steps[] = {
      {135.5, &quarter, 300, 250, 2}, {135.5, &half, 600, 500, 1}, {250, &half, 600, 500, 1},
      {250, &quarter, 300, 250, 2},   {135.5, &grid, rows, columns, 0},
      {135.5, &quarter, 300, 250, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.degrees << " degrees from level " << step.index);
    const Turn turn = turn_of(step.degrees);
    const GridRef level{step.level->data(), step.level_rows, step.level_columns};
    GridRef seen = shape_seen(level, turn);
    std::vector<float> turned(static_cast<size_t>(seen.rows) * static_cast<size_t>(seen.columns));
    see_grid(level, turn, turned.data(), 2);
    // The smallest screen that sets that level's turned grid apart.
    SurfaceView view{turn.side, 1.0f, 2 * seen.columns + 1, 2 * seen.rows + 1, 0, 0};
    view.turn = turn.past;
    ASSERT_EQ(source.level_for(view), step.index);
    const Screen want = plain_picture(turned, seen.rows, seen.columns,
                                      static_cast<int>(view.screen_width),
                                      static_cast<int>(view.screen_height));
    // Its middle, 640 x 480.
    view.left = view.screen_width / 2 - 320;
    view.top = view.screen_height / 2 - 240;
    Screen target{640, 480, std::vector<uint8_t>(640 * 480, 9)};
    ASSERT_TRUE(source.draw(view, target, latest, 1));
    size_t differ = 0, lit = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        differ += target.at(x, y) !=
                  want.at(x + static_cast<int>(view.left), y + static_cast<int>(view.top));
        lit += target.at(x, y) != 0;
      }
    EXPECT_GT(lit, 0u);
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace

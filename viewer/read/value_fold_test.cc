/*
 * Checks that ValueFold, fed a random grid in random pieces from three threads, leaves the same
 * drawn places as one reduce_grid over the whole grid.
 */
#include "value_fold.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

#include "viewer/grid_reduce.h"

namespace {

TEST(ValueFold, FoldedInAnyPiecesAsTheGridReduced) {
  // Blocks of one column, of a few and of many, rows as well; pieces that
  // begin and end anywhere, within a row or across several, folded on
  // several threads at once.
  struct Case {
    size_t rows, columns, out_rows, out_columns;
  } cases[] = {
      {1, 1, 1, 1},      {7, 5, 7, 5},       {9, 100, 4, 7},     {50, 20000, 3, 4095},
      {30, 1000, 30, 3}, {200, 64, 17, 8},   {33, 8190, 5, 4095}, {40, 901, 1, 1},
  };
  std::mt19937 random(17);
  std::uniform_real_distribution<float> value(-100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " to " << c.out_rows
                                    << " x " << c.out_columns);
    std::vector<float> grid(c.rows * c.columns);
    for (float& v : grid)
      v = value(random);
    std::vector<float> expected(c.out_rows * c.out_columns);
    reduce_grid(grid.data(), c.rows, c.columns, expected.data(), c.out_rows, c.out_columns, 1);
    for (size_t longest : {size_t{1}, size_t{7}, c.columns + 3, 5 * c.columns}) {
      SCOPED_TRACE(testing::Message() << "pieces of up to " << longest);
      std::vector<size_t> cuts = {0};
      // Each piece holds 1 to `longest` values, so the cuts strictly rise and the loop ends.
      while (cuts.back() < grid.size())
        cuts.push_back(std::min(grid.size(), cuts.back() + 1 + random() % longest));
      // Not a number means no value yet; a start of 0 would outrank a block of negative values.
      std::vector<float> drawn(expected.size(), std::nanf(""));
      ValueFold fold(drawn.data(), c.rows, c.columns, c.out_rows, c.out_columns);
      std::vector<std::thread> threads;
      for (unsigned t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
          // Thread 1 takes pieces 1, 4, 7 and so on, so neighbouring pieces that share a drawn
          // place may meet there from different threads.
          for (size_t k = t; k + 1 < cuts.size(); k += 3)
            fold.take(grid.data() + cuts[k], cuts[k], cuts[k + 1] - cuts[k]);
        });
      for (std::thread& t : threads)
        t.join();
      // Equality is exact: the highest value is an input, unrounded, whatever the folding order,
      // and a place never folded stays not a number and fails.
      for (size_t k = 0; k < drawn.size(); ++k)
        ASSERT_EQ(drawn[k], expected[k]) << "at " << k;
    }
  }
}

}  // namespace

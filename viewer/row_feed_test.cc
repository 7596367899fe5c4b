#include "row_feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<float> random_values(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> height(0.0f, 1.05f);
  std::vector<float> values(count);
  for (float& v : values) v = height(rng);
  // A few far beyond the heights, which take the layout's other way.
  for (size_t k = 0; k < count; k += 997) values[k] = 1e6f * static_cast<float>(k % 3) - 7e5f;
  return values;
}

// Every row the feed gives, asked for in order, against lay_out_row's own;
// gives the threads it laid them out on.
size_t expect_rows_as_laid_out(int16_t rows, int16_t columns, unsigned threads,
                             const SurfaceLayout& layout) {
  const std::vector<float> values =
      random_values(static_cast<size_t>(rows) * static_cast<size_t>(columns), 5);
  const size_t n = 2 * (static_cast<size_t>(columns) + 2);
  std::vector<int16_t> points(n), want(n);
  RowFeed feed(layout, values.data(), rows, columns, points.data(), threads);
  if (threads > 0) {
    // A thread a row at most, and one alone is the caller's.
    const size_t started = std::min<size_t>(threads, rows);
    EXPECT_EQ(feed.threads(), started > 1 ? started : 0);
  }
  for (int16_t y1 = 0; y1 < rows; ++y1) {
    const int16_t* got = feed.row(y1);
    lay_out_row(layout, y1, values.data() + static_cast<size_t>(y1) * columns, columns,
                want.data());
    EXPECT_EQ(std::vector<int16_t>(got, got + n), want)
        << rows << " x " << columns << " on " << threads << " threads, row " << y1;
    if (::testing::Test::HasFailure()) break;
  }
  return feed.threads();
}

TEST(RowFeed, GivesEachRowAsLaidOut) {
  struct Case {
    int16_t rows, columns;
    unsigned threads;
  };
  // Rows by the hundred through a few slots per thread, so that every slot
  // is taken over and again; fewer rows than threads; one column; the
  // caller's thread alone.
  const Case cases[] = {{300, 50, 2}, {301, 7, 3}, {97, 120, 7}, {2, 40, 5},
                        {50, 1, 4},  {120, 30, 1}, {1, 1, 3}};
  const SurfaceLayout layouts[] = {{159, 0, 0}, {300, 3, 2}, {-20000, 1000, -700}};
  for (const SurfaceLayout& layout : layouts)
    for (const Case& c : cases) expect_rows_as_laid_out(c.rows, c.columns, c.threads, layout);
}

TEST(RowFeed, LargeGridIsLaidOutAheadAndSmallOneIsNot) {
  const SurfaceLayout layout{159, 0, 0};
  std::vector<float> small(100 * 100, 0.5f);
  std::vector<int16_t> points(2 * 102);
  RowFeed by_hand(layout, small.data(), 100, 100, points.data());
  EXPECT_EQ(by_hand.threads(), 0u);
  EXPECT_EQ(by_hand.row(0), points.data()) << "a small grid is laid out in the caller's buffer";

  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no threads to lay out on";
  EXPECT_GT(expect_rows_as_laid_out(1500, 1500, 0, layout), 0u);
}

TEST(RowFeed, LetsGoOfRowsNotAskedFor) {
  // Gone after a few rows, with its threads waiting for slots: it must end.
  static std::vector<float> values(400 * 30, 0.25f);
  static std::vector<int16_t> points(2 * 32);
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> done = ended->get_future();
  std::thread([ended] {
    {
      RowFeed feed(SurfaceLayout{100, 1, 1}, values.data(), 400, 30, points.data(), 4);
      for (int16_t y1 = 0; y1 < 3; ++y1) feed.row(y1);
    }
    ended->set_value();
  }).detach();
  EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace

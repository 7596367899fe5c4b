#include "row_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                             const SurfaceLayout& layout, int16_t batch = 0) {
  const std::vector<float> values =
      random_values(static_cast<size_t>(rows) * static_cast<size_t>(columns), 5);
  const size_t n = 2 * (static_cast<size_t>(columns) + 2);
  std::vector<int16_t> points(n), want(n);
  RowFeed feed(layout, values.data(), rows, columns, points.data(), threads, batch);
  if (threads > 0 && batch == 0) {
    // A thread a row at most, and one alone is the caller's.
    const size_t started = std::min<size_t>(threads, rows);
    EXPECT_EQ(feed.threads(), started > 1 ? started : 0);
  }
  for (int16_t y1 = 0; y1 < rows; ++y1) {
    const int16_t* got = feed.row(y1);
    lay_out_row(layout, y1, values.data() + static_cast<size_t>(y1) * columns, columns,
                want.data());
    EXPECT_EQ(std::vector<int16_t>(got, got + n), want)
        << rows << " x " << columns << " on " << threads << " threads, batch " << batch
        << ", row " << y1;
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

TEST(RowFeed, GivesEachRowAsLaidOutInBatchesOfEverySize) {
  // Every batch from a row alone to more than the grid's rows: batches that
  // divide the rows and ones that leave a short last batch, rings of two
  // batches a thread taken over and again, fewer batches than threads.
  const SurfaceLayout layout{300, 3, 2};
  const int16_t rows = 37;
  for (unsigned threads : {2u, 3u, 5u})
    for (int16_t batch = 1; batch <= rows + 3; ++batch) {
      const std::vector<float> values = random_values(static_cast<size_t>(rows) * 9, 3);
      std::vector<int16_t> points(2 * 11);
      RowFeed feed(layout, values.data(), rows, 9, points.data(), threads, batch);
      const int16_t taken = std::min(batch, rows);
      const size_t batches = static_cast<size_t>((rows + taken - 1) / taken);
      // A thread a batch at most; a batch of all the rows is the caller's.
      const size_t started = std::min<size_t>(threads, batches);
      EXPECT_EQ(feed.threads(), started > 1 ? started : 0) << threads << " threads, batch " << batch;
      if (feed.threads() > 0) {
        EXPECT_EQ(feed.batch(), taken);
      }
      expect_rows_as_laid_out(rows, 9, threads, layout, batch);
      if (::testing::Test::HasFailure()) return;
    }
}

TEST(RowFeed, ChoosesBatchesThatKeepEveryThreadBusy) {
  // However long the rows, each thread has two batches from the start.
  struct Case {
    int16_t rows, columns;
    unsigned threads;
  };
  const Case cases[] = {{3000, 3000, 14}, {3071, 4095, 14}, {40, 20000, 8}, {32767, 3, 4}, {9, 5, 4}};
  std::vector<int16_t> points;
  for (const Case& c : cases) {
    const std::vector<float> values(static_cast<size_t>(c.rows) * static_cast<size_t>(c.columns), 0.5f);
    points.resize(2 * (static_cast<size_t>(c.columns) + 2));
    RowFeed feed(SurfaceLayout{159, 0, 0}, values.data(), c.rows, c.columns, points.data(), c.threads);
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    ASSERT_EQ(feed.threads(), std::min<size_t>(c.threads, c.rows));
    EXPECT_GE(feed.batch(), 1);
    EXPECT_GE((c.rows + feed.batch() - 1) / feed.batch(), static_cast<int32_t>(std::min<size_t>(2 * c.threads, c.rows)));
    // A long row goes over alone or with a few others, a short one with many.
    EXPECT_LE(static_cast<size_t>(feed.batch() - 1) * static_cast<size_t>(c.columns), size_t{1} << 15);
  }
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

TEST(RowFeed, EndsWhenDroppedAtAnyRow) {
  // Dropped before any row, within the first batch, at a batch's edge and
  // just past it, with its threads laying out or waiting for a place, each
  // feed must end; what it gave up to then is as laid out.
  static std::vector<float> values = random_values(400 * 30, 9);
  struct Case {
    int16_t batch, asked;
  };
  static const Case cases[] = {{1, 0}, {1, 5}, {4, 0}, {4, 3}, {4, 4}, {4, 5}, {7, 70}, {50, 1}, {399, 2}};
  auto ended = std::make_shared<std::promise<bool>>();
  std::future<bool> done = ended->get_future();
  std::thread([ended] {
    bool same = true;
    for (unsigned threads : {2u, 4u})
      for (const Case& c : cases) {
        std::vector<int16_t> points(2 * 32), want(2 * 32);
        RowFeed feed(SurfaceLayout{100, 1, 1}, values.data(), 400, 30, points.data(), threads, c.batch);
        for (int16_t y1 = 0; y1 < c.asked; ++y1) {
          const int16_t* got = feed.row(y1);
          lay_out_row(SurfaceLayout{100, 1, 1}, y1, values.data() + static_cast<size_t>(y1) * 30, 30,
                      want.data());
          same = same && std::equal(want.begin(), want.end(), got);
        }
      }
    ended->set_value(same);
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(done.get()) << "a row given before the feed was dropped differs from its layout";
}

}  // namespace

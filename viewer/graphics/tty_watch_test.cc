/*
 * Runs a TtyWatch on the slave end of a pseudo-terminal while the test types at the master end,
 * then checks the keys reported and the settings put back. Keys arrive on the watch's own thread
 * and are collected under a mutex. Tests that compare the whole list first let the watch go out of
 * scope, as its destructor joins that thread and nothing can be added afterwards.
 */
#include "tty_watch.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tty_keys.h"

namespace {

// What the watch reported, from its thread.
class Keys {
 public:
  // The function keeps a bare pointer to this object, which must therefore outlive the watch.
  std::function<void(int)> callback() {
    return [this](int key) {
      std::lock_guard lock(mutex_);
      keys_.push_back(key);
      arrived_.notify_all();
    };
  }
  // The first key, waiting for it generously.
  std::optional<int> first() {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping too, so a key reported before this call is not
    // missed.
    if (!arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return !keys_.empty(); }))
      return std::nullopt;
    return keys_.front();
  }
  std::vector<int> all() {
    std::lock_guard lock(mutex_);
    return keys_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<int> keys_;
};

class WatchedPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);
  }
  // Runs even when SetUp stopped at a failed assertion, hence the checks for descriptors that were
  // not opened.
  void TearDown() override {
    if (slave >= 0)
      close(slave);
    if (master >= 0)
      close(master);
  }
  void type(const std::string& typed) {
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
  void expect_settings_as_before() {
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
  }

  int master = -1;
  int slave = -1;
  termios before{};
  Keys keys;
};

TEST_F(WatchedPty, HeldForTheWaitAndGivenBackWithoutAKey) {
  {
    TtyWatch watch(slave, keys.callback());
    EXPECT_TRUE(watch.watching());
    termios during;
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_cc[VMIN], 1);
    EXPECT_EQ(during.c_cc[VTIME], 0);
  }  // stops the blocked thread
  expect_settings_as_before();
  EXPECT_TRUE(keys.all().empty());
}

TEST_F(WatchedPty, KeyTypedAheadIsReportedOnce) {
  type("q");  // still in canonical mode, with no line end
  {
    TtyWatch watch(slave, keys.callback());
    EXPECT_EQ(keys.first(), 'q');
  }
  EXPECT_EQ(keys.all(), std::vector<int>{'q'});
  expect_settings_as_before();
}

TEST_F(WatchedPty, KeyTypedDuringTheWatch) {
  TtyWatch watch(slave, keys.callback());
  type("\x03");  // Ctrl-C is a key like any other here
  EXPECT_EQ(keys.first(), 0x03);
}

TEST_F(WatchedPty, SequenceIsOneKeyAndTheNextStaysUnread) {
  // The watch takes the five bytes of the sequence, up to the tilde, and reports only the first,
  // 0x1b.
  type("\x1b[15~z");
  {
    TtyWatch watch(slave, keys.callback());
    EXPECT_EQ(keys.first(), 0x1b);
  }
  EXPECT_EQ(keys.all(), std::vector<int>{0x1b});
  EXPECT_EQ(read_key(slave), 'z');
}

TEST_F(WatchedPty, HangUpIsReported) {
  TtyWatch watch(slave, keys.callback());
  close(master);
  // Keeps TearDown from closing the same descriptor number twice.
  master = -1;
  EXPECT_EQ(keys.first(), -1);
}

TEST(TtyWatch, NoTerminalNothingWatched) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  Keys keys;
  {
    // tcgetattr fails on a pipe, so the constructor returns before starting a thread and the
    // waiting byte is not reported.
    TtyWatch watch(fds[0], keys.callback());
    EXPECT_FALSE(watch.watching());
  }
  EXPECT_TRUE(keys.all().empty());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

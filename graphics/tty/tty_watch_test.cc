#include "tty_watch.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "graphics/testing/pty_fixture.h"
#include "tty_keys.h"

namespace {

// What the watch reported, from its thread.
class Keys {
 public:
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

class WatchedPty : public PtyFixture {
 protected:
  void SetUp() override {
    PtyFixture::SetUp();
    ASSERT_NE(before.c_lflag & ICANON, 0u);
  }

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
  master = -1;
  EXPECT_EQ(keys.first(), -1);
}

// Stopped during the watch, the process has given the terminal back; once
// continued it holds it again and the watch still takes the key.
TEST_F(WatchedPty, GivenBackForAStopAndHeldAgainOnContinue) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, its parent in the same session: not an orphaned
    // group, whose stop signals the system would drop, however the tests
    // were started.
    setpgid(0, 0);
    Keys got;
    std::optional<int> key;
    {
      TtyWatch watch(slave, got.callback());
      raise(SIGTSTP);
      key = got.first();
    }
    _exit(key ? *key : 255);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  expect_settings_as_before();

  ASSERT_EQ(kill(child, SIGCONT), 0);
  termios during{};
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    usleep(1000);
    ASSERT_EQ(tcgetattr(slave, &during), 0);
  } while ((during.c_lflag & ICANON) && std::chrono::steady_clock::now() < limit);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  type("k");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 'k') << status;
  expect_settings_as_before();
}

TEST(TtyWatch, NoTerminalNothingWatched) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  Keys keys;
  {
    TtyWatch watch(fds[0], keys.callback());
    EXPECT_FALSE(watch.watching());
  }
  EXPECT_TRUE(keys.all().empty());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

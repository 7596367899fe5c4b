#include "terminal_hold.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>
#include <termios.h>
#include <unistd.h>

#include "graphics/testing/pty_fixture.h"
#include "signals.h"

namespace {

const TerminalLook kLook{"<enter>", "<leave>"};

TEST(KeySettings, OnlyWhatTheKeyWaitNeeds) {
  termios from{};
  from.c_iflag = ICRNL | IXON;
  from.c_oflag = OPOST | ONLCR;
  from.c_cflag = CS8 | CREAD;
  from.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN | TOSTOP;
  from.c_cc[VMIN] = 0;
  from.c_cc[VTIME] = 5;
  from.c_cc[VINTR] = 0x03;

  termios keys = key_settings(from);
  EXPECT_EQ(keys.c_lflag, static_cast<tcflag_t>(ECHOE | TOSTOP));
  // Ctrl-S and Ctrl-Q are keys, not a stop and a start of the output.
  EXPECT_EQ(keys.c_iflag, static_cast<tcflag_t>(ICRNL));
  EXPECT_EQ(keys.c_oflag, from.c_oflag);  // the picture's bytes go out as before
  EXPECT_EQ(keys.c_cflag, from.c_cflag);
  EXPECT_EQ(keys.c_cc[VMIN], 1);
  EXPECT_EQ(keys.c_cc[VTIME], 0);
  EXPECT_EQ(keys.c_cc[VINTR], 0x03);
}

sighandler_t disposition(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

class Held : public PtyFixture {
 protected:
  void SetUp() override {
    PtyFixture::SetUp();
    ASSERT_NE(before.c_lflag & ICANON, 0u);  // so that taking it shows
  }

  // Every byte written on the terminal since the last call: a mark is
  // written after them, and the other end read up to it.
  std::string written() {
    const std::string mark = "#mark#";
    EXPECT_EQ(write(slave, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    std::string got;
    while (got.size() < mark.size() || got.compare(got.size() - mark.size(), mark.size(), mark)) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1) {
        ADD_FAILURE() << "the mark never came; got " << testing::PrintToString(got);
        return got;
      }
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        ADD_FAILURE() << "the terminal's other end failed";
        return got;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
    return got.substr(0, got.size() - mark.size());
  }

  void expect_key_settings() {
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_cc[VMIN], 1);
    EXPECT_EQ(during.c_cc[VTIME], 0);
  }
};

// Taken and given back twice over, as around a stop and a continue.
TEST_F(Held, TakenAndGivenBackAgainAndAgain) {
  const sighandler_t program_own = disposition(SIGINT);
  TerminalHold hold(slave, kLook);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(hold.take());
    EXPECT_TRUE(hold.taken());
    expect_key_settings();
    EXPECT_NE(disposition(SIGINT), program_own);  // guarded while held
    EXPECT_EQ(written(), "<enter>");

    hold.give_back();
    EXPECT_FALSE(hold.taken());
    expect_settings_as_before();
    EXPECT_EQ(disposition(SIGINT), program_own);
    EXPECT_EQ(written(), "<leave>");
  }
}

// A device aborted after the signal guard has already put the terminal back,
// and the holder that gives it back after both, write nothing more.
TEST_F(Held, PutBackOnceWhoeverAsks) {
  TerminalHold hold(slave, kLook);
  ASSERT_TRUE(hold.take());
  EXPECT_TRUE(hold.take());  // already taken: nothing written twice
  hold.restore();
  expect_settings_as_before();
  hold.restore();
  hold.give_back();
  EXPECT_EQ(written(), "<enter><leave>");
  expect_settings_as_before();
}

TEST_F(Held, GivenBackWhenTheHoldEnds) {
  const sighandler_t program_own = disposition(SIGINT);
  {
    TerminalHold hold(slave, kLook);
    ASSERT_TRUE(hold.take());
  }
  EXPECT_EQ(written(), "<enter><leave>");
  expect_settings_as_before();
  EXPECT_EQ(disposition(SIGINT), program_own);
}

// Once restore() alone has put the terminal back, the hold still leaves the
// guard when it ends, so that a later signal finds no hold that is gone.
TEST_F(Held, RestoredHoldLeavesTheGuardWhenItEnds) {
  const sighandler_t program_own = disposition(SIGINT);
  {
    TerminalHold hold(slave, kLook);
    ASSERT_TRUE(hold.take());
    hold.restore();
    EXPECT_NE(disposition(SIGINT), program_own);
  }
  EXPECT_EQ(disposition(SIGINT), program_own);
  EXPECT_EQ(written(), "<enter><leave>");
}

TEST(TerminalHold, NoTerminalNothingTaken) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const sighandler_t program_own = disposition(SIGINT);
  {
    TerminalHold hold(fds[1], kLook);
    EXPECT_FALSE(hold.take());
    EXPECT_FALSE(hold.taken());
    EXPECT_EQ(disposition(SIGINT), program_own);
  }
  ASSERT_EQ(write(fds[1], "#", 1), 1);
  char first = 0;
  EXPECT_EQ(read(fds[0], &first, 1), 1);
  EXPECT_EQ(first, '#');  // neither the look's enter nor its leave
  close(fds[0]);
  close(fds[1]);
}

// A process that ends while it holds the terminal, by a signal or by exit(),
// has put the terminal back first: the leave bytes written, the settings as
// before.
TEST_F(Held, PutBackWhenTheProcessEnds) {
  struct Case {
    int sig;  // 0: exit(3)
  };
  const Case cases[] = {{SIGINT}, {SIGTERM}, {SIGHUP}, {SIGQUIT}, {SIGSEGV}, {SIGABRT}, {0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sig);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      TerminalHold hold(slave, kLook);
      if (!hold.take())
        _exit(1);
      if (c.sig == 0)
        std::exit(3);
      raise(c.sig);
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.sig == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.sig);
    }
    EXPECT_EQ(written(), "<enter><leave>");
    expect_settings_as_before();
  }
}

// A process stopped while it holds the terminal has given it back for the
// stop, and takes it again, with the look's enter bytes, once continued.
TEST_F(Held, GivenBackForAStopAndTakenAgainOnContinue) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(sig);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A group of its own, its parent in the same session: not an orphaned
      // group, whose stop signals the system would drop, however the tests
      // were started.
      setpgid(0, 0);
      TerminalHold hold(slave, kLook);
      if (!hold.take())
        _exit(1);
      raise(sig);
      // Continued: held again in the key-wait settings, and the stop counted.
      termios now{};
      if (!hold.taken() || tcgetattr(slave, &now) != 0 || (now.c_lflag & (ICANON | ECHO)) != 0)
        _exit(2);
      if (times_continued() != 1)
        _exit(3);
      write_all(slave, "<continued>");
      hold.give_back();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), sig);
    EXPECT_EQ(written(), "<enter><leave>");
    expect_settings_as_before();

    ASSERT_EQ(kill(child, SIGCONT), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(written(), "<enter><continued><leave>");
    expect_settings_as_before();
  }
}

// Without a hold the stop signals are the program's own again.
TEST_F(Held, StopSignalsGuardedOnlyWhileHeld) {
  const sighandler_t program_own = disposition(SIGTSTP);
  {
    TerminalHold hold(slave, kLook);
    ASSERT_TRUE(hold.take());
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU})
      EXPECT_NE(disposition(sig), program_own) << sig;
  }
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU})
    EXPECT_EQ(disposition(sig), program_own) << sig;
  EXPECT_EQ(written(), "<enter><leave>");
}

// The status of `child` once it has ended or stopped; -1, the child killed,
// where it has done neither within a minute (it hangs).
int wait_bounded(pid_t child, int options = 0) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (std::chrono::steady_clock::now() < limit) {
    pid_t got = waitpid(child, &status, options | WNOHANG);
    if (got == child)
      return status;
    if (got < 0)
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// A signal ends the process in bounded time whatever the terminal's output
// is doing: stopped by tcflow(), or not read at the other end at all until
// no more fits. The settings are put back either way; the leave bytes too
// where the output can be resumed.
TEST_F(Held, SignalEndsTheProcessWhateverTheOutputIsDoing) {
  enum class Output { kFlowStopped, kNotRead };
  struct Case {
    Output output;
    int sig;
  };
  const Case cases[] = {{Output::kFlowStopped, SIGTERM}, {Output::kFlowStopped, SIGINT},
                        {Output::kNotRead, SIGTERM},     {Output::kNotRead, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.output) << " " << c.sig);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalHold hold(slave, kLook);
      if (!hold.take())
        _exit(1);
      if (c.output == Output::kFlowStopped) {
        tcflow(slave, TCOOFF);
      } else {
        // Written until the terminal takes no more.
        fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(slave, block.data(), block.size()) > 0) {
        }
        fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) & ~O_NONBLOCK);
      }
      raise(c.sig);
      _exit(2);
    }
    int status = wait_bounded(child);
    ASSERT_NE(status, -1) << "the process did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    expect_settings_as_before();
    if (c.output == Output::kFlowStopped) {
      EXPECT_EQ(written(), "<enter><leave>");
    } else {
      // Read now, so that the terminal takes output again.
      std::string got;
      char buffer[4096];
      for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 0) == 1;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
          break;
        got.append(buffer, static_cast<size_t>(n));
      }
      EXPECT_TRUE(got.starts_with("<enter>xxxx")) << got.substr(0, 20);
      written();
    }
  }
}

// Ran as a session of its own on the terminal, whose foreground is this
// process's group: `body` in a child of it in a group of its own, in the
// background, its parent in the same session unless `orphaned` (its
// parent has gone, so that the system drops its stop signals). `leader`
// then runs in the session leader, given the child's pid, and its status is
// the session's.
template <typename Body, typename Leader>
int in_session(int slave, bool orphaned, Body body, Leader leader) {
  pid_t session = fork();
  if (session != 0)
    return wait_bounded(session);
  setsid();
  if (ioctl(slave, TIOCSCTTY, 0) != 0)
    _exit(100);
  if (!orphaned) {
    pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      _exit(body());
    }
    setpgid(child, child);
    _exit(leader(child));
  }
  // The child's group of its own is made by a parent that then goes: none
  // of the group is left with a parent in the session.
  pid_t between = fork();
  if (between == 0) {
    setpgid(0, 0);
    const pid_t parent = getpid();
    if (fork() == 0) {
      while (getppid() == parent) {
        usleep(1000);
      }
      _exit(body());
    }
    _exit(0);
  }
  waitpid(between, nullptr, 0);
  _exit(leader(-1));
}

// In the background of its terminal, a hold changes nothing and writes
// nothing, stopped by SIGTTOU as the system stops it; continued while still
// behind it stops again; once in the foreground and continued it takes the
// terminal as ever.
TEST_F(Held, BackgroundHoldWaitsForTheForeground) {
  for (bool continued_behind : {false, true}) {
    SCOPED_TRACE(continued_behind);
    auto body = [&] {
      TerminalHold hold(slave, kLook);
      if (!hold.take())
        return 1;
      write_all(slave, "<taken>");
      hold.give_back();
      return 0;
    };
    auto leader = [&](pid_t child) {
      int status = wait_bounded(child, WUNTRACED);
      if (status == -1 || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTTOU)
        return 10;
      write_all(slave, "<stopped>");
      if (continued_behind) {
        kill(-child, SIGCONT);
        status = wait_bounded(child, WUNTRACED);
        if (status == -1 || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTTOU)
          return 11;
        write_all(slave, "<again>");
      }
      // Brought to the foreground, as by fg.
      signal(SIGTTOU, SIG_IGN);
      if (tcsetpgrp(slave, child) != 0)
        return 12;
      kill(-child, SIGCONT);
      status = wait_bounded(child);
      if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 13;
      return 0;
    };
    int status = in_session(slave, false, body, leader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(written(), continued_behind ? "<stopped><again><enter><taken><leave>"
                                          : "<stopped><enter><taken><leave>");
    expect_settings_as_before();
  }
}

// An orphaned group in the background can not be stopped: the hold is not
// taken, at once, and nothing reaches the terminal.
TEST_F(Held, OrphanedBackgroundGroupTakesNothing) {
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  auto body = [&] {
    TerminalHold hold(slave, kLook);
    char taken = hold.take() ? 't' : 'n';
    (void)!write(result[1], &taken, 1);
    return 0;
  };
  auto leader = [&](pid_t) {
    pollfd p{result[0], POLLIN, 0};
    if (poll(&p, 1, 60000) != 1)
      return 20;
    char taken = 0;
    if (read(result[0], &taken, 1) != 1)
      return 21;
    write_all(slave, taken == 'n' ? "<not taken>" : "<taken>");
    return 0;
  };
  int status = in_session(slave, true, body, leader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(written(), "<not taken>");
  expect_settings_as_before();
  close(result[0]);
  close(result[1]);
}

TEST_F(Held, OpensTheControllingTerminalOnly) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();  // a new session has no controlling terminal yet
    if (open_controlling_tty() != -1)
      _exit(1);
    if (ioctl(slave, TIOCSCTTY, 0) != 0)
      _exit(2);
    int fd = open_controlling_tty();
    if (fd < 0 || fcntl(fd, F_GETFD) != FD_CLOEXEC || (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR)
      _exit(3);
    // Through /dev/tty to the pseudo-terminal, whose other end shows it.
    _exit(write(fd, "via tty", 7) == 7 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(written(), "via tty");
}

}  // namespace

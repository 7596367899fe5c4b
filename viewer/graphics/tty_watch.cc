#include "tty_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "signals.h"
#include "tty_keys.h"

namespace {

// Waits for `fd` or the wake-up pipe: true when `fd` has input (or hung up),
// false when woken.
bool ready(int fd, int wake) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR)
      continue;
    return n > 0 && !(p[1].revents & POLLIN);
  }
}

}  // namespace

TtyWatch::TtyWatch(int fd, std::function<void(int)> key) : key_(std::move(key)) {
  if (tcgetattr(fd, &saved_) != 0)
    return;
  const termios wait = key_settings(saved_);
  if (pipe2(wake_, O_CLOEXEC) != 0)
    return;
  // Guarded before the change, so that a signal at any point finds the
  // settings to put back.
  guard_terminal(fd, saved_);
  fd_.store(fd);
  if (tcsetattr(fd, TCSANOW, &wait) != 0) {
    release();
    return;
  }
  thread_ = std::thread(&TtyWatch::watch, this);
}

TtyWatch::~TtyWatch() {
  if (thread_.joinable()) {
    char stop = 0;
    while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  release();
  for (int end : wake_)
    if (end >= 0)
      ::close(end);
}

void TtyWatch::release() {
  int fd = fd_.exchange(-1);
  if (fd < 0)
    return;
  tcsetattr(fd, TCSANOW, &saved_);
  unguard_terminal();
}

void TtyWatch::watch() {
  // Signals are for the program's main thread, which gives everything back.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  int fd = fd_.load();
  if (ready(fd, wake_[0]))
    key_(read_raw_key(fd));
}

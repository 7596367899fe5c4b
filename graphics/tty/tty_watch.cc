#include "tty_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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

TtyWatch::TtyWatch(int fd, std::function<void(int)> key) : hold_(fd), key_(std::move(key)) {
  if (!isatty(fd) || pipe2(wake_, O_CLOEXEC) != 0)
    return;
  if (hold_.take())
    thread_ = std::thread(&TtyWatch::watch, this);
}

// The thread is stopped before the hold, a member, gives the terminal back.
TtyWatch::~TtyWatch() {
  if (thread_.joinable()) {
    char stop = 0;
    while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int end : wake_)
    if (end >= 0)
      ::close(end);
}

void TtyWatch::watch() {
  // Signals are for the program's main thread, which gives everything back.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  int fd = hold_.fd();
  if (ready(fd, wake_[0]))
    key_(read_raw_key(fd));
}

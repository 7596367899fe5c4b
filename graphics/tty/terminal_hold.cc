#include "terminal_hold.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "foreground.h"
#include "signals.h"

int open_controlling_tty() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

void write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

namespace {

long now_ms() noexcept {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

void write_within(int fd, std::string_view bytes, int ms) noexcept {
  const int saved_errno = errno;
  // Not blocking for the while: a write never waits longer than the poll.
  // The flags belong to the open terminal, so they are put back as found.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)) {
    errno = saved_errno;
    return;
  }
  const long limit = now_ms() + ms;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
      break;
    const long left = limit - now_ms();
    if (left <= 0)
      break;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR)
      break;
  }
  if ((flags & O_NONBLOCK) == 0)
    fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
}

termios key_settings(const termios& from) {
  termios keys = from;
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON);
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

TerminalHold::TerminalHold(int fd, TerminalLook look) : fd_(fd), look_(std::move(look)) {}

// Given back even where restore() has already put the terminal back, so that
// the guard never names a hold that is gone.
TerminalHold::~TerminalHold() { give_back(); }

bool TerminalHold::take() {
  if (taken())
    return true;
  // No stop comes between the steps, so that the stop's own give-back and
  // take-again never meet them half done.
  StopsBlocked no_stop;
  // Guarded before anything changes, so that a signal from here on finds the
  // settings to put back.
  guard_terminal(this);
  if (!take_again()) {
    unguard_terminal(this);
    return false;
  }
  return true;
}

bool TerminalHold::take_over(TerminalHold& from) {
  if (taken())
    return true;
  StopsBlocked no_stop;
  if (!from.taken())
    return take();
  // Both taken for a moment, so that a signal meanwhile finds whichever
  // hold the guard names holding the terminal.
  saved_ = from.saved_;
  taken_.store(true);
  guard_terminal(this);
  from.taken_.store(false);
  return true;
}

bool TerminalHold::take_again() noexcept {
  if (taken_.load())
    return true;
  // A process in the background changes nothing, and sends nothing that the
  // foreground would read as its own input: it waits, stopped, as the
  // system would have it wait for the settings below if the stop signals
  // were not blocked here.
  if (!wait_for_foreground(fd_))
    return false;
  // Read anew each time: taken again after a stop, the terminal is as the
  // shell gave it back, which may be other than at the first take.
  termios now;
  if (tcgetattr(fd_, &now) != 0)
    return false;
  const termios keys = key_settings(now);
  saved_ = now;
  taken_.store(true);
  if (tcsetattr(fd_, TCSANOW, &keys) != 0) {
    taken_.store(false);
    return false;
  }
  write_all(fd_, look_.enter);
  return true;
}

void TerminalHold::give_back() {
  StopsBlocked no_stop;
  restore();
  unguard_terminal(this);
}

void TerminalHold::restore() noexcept {
  if (!taken_.load())
    return;
  // Output stopped by tcflow() is resumed; a terminal that still takes
  // nothing only costs the leave bytes' time limit.
  tcflow(fd_, TCOON);
  write_within(fd_, look_.leave, kLeaveMs);
  tcsetattr(fd_, TCSANOW, &saved_);
  // Only now: a signal that interrupts the lines above puts the terminal back
  // once more rather than not at all.
  taken_.store(false);
}

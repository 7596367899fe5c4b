#include "terminal_hold.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

termios key_settings(const termios& from) {
  termios keys = from;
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
  write_all(fd_, look_.leave);
  tcsetattr(fd_, TCSANOW, &saved_);
  // Only now: a signal that interrupts the lines above puts the terminal back
  // once more rather than not at all.
  taken_.store(false);
}

#include "foreground.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "signals.h"

namespace {

// In the foreground of `fd`, or where `fd` is not the controlling terminal
// (the system asks nothing then); a terminal with no foreground group at
// all is let alone by the system too.
bool in_foreground(int fd) noexcept {
  pid_t front = tcgetpgrp(fd);
  return front <= 0 || front == getpgrp();
}

}  // namespace

bool wait_for_foreground(int fd) noexcept {
  const int saved_errno = errno;
  bool front = in_foreground(fd);
  while (!front) {
    // Resuming output changes the terminal, so the system checks it as it
    // checks a change of the settings: from the background it stops the
    // whole group with SIGTTOU, and after the continue it checks again,
    // stopping it once more while the group is still behind; it fails with
    // EIO for an orphaned group. SIGTTOU acts by default meanwhile, whatever
    // the program or the signal guard does with it otherwise, since a
    // blocked or ignored SIGTTOU lets the change through.
    int done;
    {
      ByDefault stop(SIGTTOU);
      done = tcflow(fd, TCOON);
    }
    const bool interrupted = done != 0 && errno == EINTR;
    front = in_foreground(fd);
    // Let through while still behind: SIGTTOU made no stop of it.
    if (!front && !interrupted)
      break;
  }
  errno = saved_errno;
  return front;
}

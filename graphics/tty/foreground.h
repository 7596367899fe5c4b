// Waiting to be in the terminal's foreground before touching it, as the
// system makes a program wait that changes a terminal's settings from the
// background.
#pragma once

// Returns once the calling process's group is the foreground group of the
// terminal `fd`: true at once where it is, or where `fd` is no controlling
// terminal of the process, whose groups do not count there. In the
// background the group is stopped with SIGTTOU, by the terminal itself, and
// looks again each time it is continued. False, with nothing written or
// changed, where it can not be stopped (an orphaned group, whose stop
// signals the system drops): it stays in the background, and the terminal
// is the foreground's. Only async-signal-safe calls.
bool wait_for_foreground(int fd) noexcept;

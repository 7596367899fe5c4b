// The controlling terminal, and the program's hold on a terminal: what
// taking it means and the one way it is put back, whether the holder lets
// go, a signal ends the process, or exit() does.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <termios.h>

#include "abortable.h"

// The controlling terminal, opened for reading and writing, the caller's to
// close; -1 without one.
int open_controlling_tty();

// Writes all of `bytes` to `fd`, giving up on an error; async-signal-safe.
void write_all(int fd, std::string_view bytes) noexcept;

// Writes as much of `bytes` to `fd` as goes out within `ms` milliseconds,
// however long the terminal has stopped taking output; async-signal-safe.
void write_within(int fd, std::string_view bytes, int ms) noexcept;

// How long the leave bytes may take when the terminal is given back, so that
// a terminal that takes no more output (stopped, or not read at its other
// end) never keeps the process from ending.
constexpr int kLeaveMs = 1000;

// The settings a key is read with, from the terminal's settings `from`:
// non-canonical mode without echo, signal keys or output flow control (so
// that Ctrl-S and Ctrl-Q, or those bytes in a terminal's answer, are keys
// like any other rather than stopping the output), each read returning as
// soon as a byte is there.
termios key_settings(const termios& from);

// What the holder shows on the terminal while it holds it: the bytes written
// once the settings are taken and those written before they are put back.
// Nothing for a key wait; the alternate screen and a hidden cursor for a
// picture.
struct TerminalLook {
  std::string enter;
  std::string leave;
};

// A hold on the terminal `fd` (not owned, open while the hold lives). Taking
// it waits until the process is in the terminal's foreground, stopped
// meanwhile as the system stops it, then saves its settings, puts it under the signal guard, sets the key-wait
// settings and writes the look's enter bytes; giving it back writes the
// leave bytes and puts the saved settings back. The two may alternate, as
// around a stop and a continue of the process, which the signal guard does
// by itself while the hold is taken.
class TerminalHold : public GuardedTerminal {
 public:
  explicit TerminalHold(int fd, TerminalLook look = {});
  // Gives the terminal back.
  ~TerminalHold();
  TerminalHold(const TerminalHold&) = delete;
  TerminalHold& operator=(const TerminalHold&) = delete;

  // False, with nothing changed, where `fd` is no terminal, its settings
  // can not be set, or the process is in its background and can not be
  // stopped there (an orphaned process group).
  bool take();
  // Puts the terminal back and leaves the signal guard; nothing more where
  // it is not taken.
  void give_back();
  // Takes the terminal over from `from`, which holds it with the same enter
  // look, so that it is never given back in between: the saved settings
  // and the guard pass to this hold, and nothing is written. Takes it
  // afresh where `from` does not hold it.
  bool take_over(TerminalHold& from);
  // Takes it again under the guard it is still under, after restore():
  // for the signal guard, once a stopped process is continued. Only
  // async-signal-safe calls; false where the settings can not be set.
  bool take_again() noexcept override;
  // Puts the terminal back, leaving the guard as it is: for the signal
  // guard, the exit and a device that is aborted. Output is resumed first,
  // and the leave bytes get kLeaveMs, so that it ends in bounded time
  // whatever state the terminal's output is in. Only async-signal-safe
  // calls; it may come again, or in the middle of give_back().
  void restore() noexcept override;

  bool taken() const noexcept override { return taken_.load(); }
  int fd() const { return fd_; }

 private:
  const int fd_;
  const TerminalLook look_;
  termios saved_{};  // written before taken_ is set, read by restore()
  std::atomic<bool> taken_{false};

  static_assert(std::atomic<bool>::is_always_lock_free);
};

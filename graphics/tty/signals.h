// Giving the terminal and the display back when a signal ends the process.
// While a terminal is held or a device is open, the signals that end a
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and the crashes SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) first put the terminal back and abort the device,
// then end the process as the signal would have. The signals that stop it
// (SIGTSTP, SIGTTIN, SIGTTOU) put the terminal back, stop it, and once it is
// continued take the terminal again. At other times the dispositions are the
// program's own. A process that ends by exit() while a terminal is held gets
// it back as well.
#pragma once

#include <csignal>

#include "abortable.h"
#include "signal_setting.h"


// The hold whose terminal is put back; one at a time. Unguarding a hold that
// is not the guarded one leaves the guard alone.
void guard_terminal(GuardedTerminal* hold);
void unguard_terminal(GuardedTerminal* hold);

// The open device, aborted before the terminal is put back.
void guard_device(Abortable* device);
void unguard_device();

// SIGTSTP, SIGTTIN and SIGTTOU.
sigset_t stop_signals();

// For its lifetime, the calling thread's stop signals blocked: a stop that
// comes meanwhile waits until the steps it must not come between are done.
class StopsBlocked {
 public:
  StopsBlocked();
  ~StopsBlocked();
  StopsBlocked(const StopsBlocked&) = delete;
  StopsBlocked& operator=(const StopsBlocked&) = delete;

 private:
  sigset_t mask_{};
};

// For its lifetime, `sig` acted on by default and let through in the
// calling thread, where it is otherwise caught, ignored or blocked (as in
// the stop handler); async-signal-safe.
class ByDefault {
 public:
  explicit ByDefault(int sig) noexcept;
  ~ByDefault();
  ByDefault(const ByDefault&) = delete;
  ByDefault& operator=(const ByDefault&) = delete;

 private:
  const SignalSetting plain_;  // given back after the mask
  sigset_t mask_{};
};

// How often the process has been stopped and continued under the guard; a
// holder that shows something on the terminal draws it again when this
// changes.
unsigned times_continued();

// One signal's disposition set for a while, and the one before it given back.
#pragma once

#include <csignal>

// For its lifetime, `sig` handled by `handler` (SIG_IGN, SIG_DFL or a
// function of the program's) with no other signal blocked meanwhile; the
// disposition it had before is back after. Only async-signal-safe calls,
// so that a signal handler may set one too.
class SignalSetting {
 public:
  SignalSetting(int sig, void (*handler)(int)) noexcept;
  ~SignalSetting();
  SignalSetting(const SignalSetting&) = delete;
  SignalSetting& operator=(const SignalSetting&) = delete;

 private:
  const int sig_;
  struct sigaction before_ {};
};

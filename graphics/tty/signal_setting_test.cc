/*
 * Nests two settings of one signal and reads the disposition back inside and after the inner one,
 * then raises a signal that must be ignored.
 */
#include "signal_setting.h"

#include <gtest/gtest.h>

namespace {

void on_signal(int) {}

// A null new action only queries, leaving the disposition as it is.
void (*handler_of(int sig))(int) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

TEST(SignalSetting, SetsForItsLifetimeAndGivesTheOneBeforeBack) {
  struct Case {
    void (*before)(int);
    void (*during)(int);
  };
  const Case cases[] = {
      {SIG_DFL, SIG_IGN},
      {SIG_IGN, SIG_DFL},
      {SIG_DFL, on_signal},
      {on_signal, SIG_IGN},
  };
  for (const Case& c : cases) {
    // Puts a known disposition in place first, whatever the process began with.
    const SignalSetting outer(SIGUSR2, c.before);
    {
      const SignalSetting inner(SIGUSR2, c.during);
      EXPECT_EQ(handler_of(SIGUSR2), c.during);
    }
    EXPECT_EQ(handler_of(SIGUSR2), c.before);
  }
}

TEST(SignalSetting, AnIgnoredSignalIsNotDelivered) {
  const SignalSetting quiet(SIGPIPE, SIG_IGN);
  // Would end the process under the default disposition.
  EXPECT_EQ(raise(SIGPIPE), 0);
}

}  // namespace

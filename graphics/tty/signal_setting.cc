/*
 * Saves the old disposition in the call that replaces it, so nested settings must end innermost
 * first.
 */
#include "signal_setting.h"

SignalSetting::SignalSetting(int sig, void (*handler)(int)) noexcept : sig_(sig) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig_, &action, &before_);
}

SignalSetting::~SignalSetting() { sigaction(sig_, &before_, nullptr); }

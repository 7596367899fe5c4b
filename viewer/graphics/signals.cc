#include "signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "device.h"
#include "terminal_hold.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                        SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

// What the handler reads: lock-free atomics, so that it sees either the old
// or the new value whenever it interrupts.
std::atomic<TerminalHold*> g_hold{nullptr};
std::atomic<Device*> g_device{nullptr};

bool g_installed = false;
struct sigaction g_before[kCount];

void give_back(int sig) {
  if (TerminalHold* hold = g_hold.exchange(nullptr))
    hold->restore();
  if (Device* device = g_device.exchange(nullptr))
    device->abort();
  // SA_RESETHAND has put the default action back; the signal stays blocked
  // until the mask lets it through, and then ends the process.
  raise(sig);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

void install() {
  if (g_installed)
    return;
  struct sigaction action {};
  action.sa_handler = give_back;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals)
    sigaddset(&action.sa_mask, sig);  // one give-back at a time
  for (int i = 0; i < kCount; ++i) {
    sigaction(kSignals[i], nullptr, &g_before[i]);
    // A signal the program was started ignoring (nohup, a background job)
    // stays ignored.
    if (g_before[i].sa_handler != SIG_IGN)
      sigaction(kSignals[i], &action, nullptr);
  }
  g_installed = true;
}

void uninstall_if_idle() {
  if (!g_installed || g_hold.load() || g_device.load())
    return;
  for (int i = 0; i < kCount; ++i)
    sigaction(kSignals[i], &g_before[i], nullptr);
  g_installed = false;
}

// exit() on any path while the terminal is held, the picture up or a key
// awaited, still leaves the terminal as it was found. The holder, destroyed
// on the way out, then finds nothing left to put back.
void restore_at_exit() {
  if (TerminalHold* hold = g_hold.load())
    hold->restore();
}

static_assert(std::atomic<TerminalHold*>::is_always_lock_free);
static_assert(std::atomic<Device*>::is_always_lock_free);

}  // namespace

void guard_terminal(TerminalHold* hold) {
  static bool at_exit = std::atexit(restore_at_exit) == 0;
  (void)at_exit;
  g_hold.store(hold);
  install();
}

void unguard_terminal(TerminalHold* hold) {
  g_hold.compare_exchange_strong(hold, nullptr);
  uninstall_if_idle();
}

void guard_device(Device* device) {
  g_device.store(device);
  install();
}

void unguard_device() {
  g_device.store(nullptr);
  uninstall_if_idle();
}

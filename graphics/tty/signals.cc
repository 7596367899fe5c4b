#include "signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>


namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                        SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
const int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kStopCount = sizeof kStops / sizeof kStops[0];

// What the handler reads: lock-free atomics, so that it sees either the old
// or the new value whenever it interrupts.
std::atomic<GuardedTerminal*> g_hold{nullptr};
std::atomic<Abortable*> g_device{nullptr};
std::atomic<unsigned> g_continued{0};

bool g_installed = false;
struct sigaction g_before[kCount];
struct sigaction g_stops_before[kStopCount];

void give_back(int sig) {
  if (GuardedTerminal* hold = g_hold.exchange(nullptr))
    hold->restore();
  if (Abortable* device = g_device.exchange(nullptr))
    device->abort();
  // SA_RESETHAND has put the default action back; the signal stays blocked
  // until the mask lets it through, and then ends the process.
  raise(sig);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

// The terminal as the shell wants it while the process is stopped, and
// taken again (settings read anew) once it is continued.
void stop_and_continue(int sig) {
  int saved_errno = errno;
  GuardedTerminal* hold = g_hold.load();
  bool held = hold && hold->taken();
  if (held)
    hold->restore();
  {
    ByDefault stop(sig);
    raise(sig);  // stopped here until continued
  }
  if (held) {
    // Set again with SIGTTOU as by default: continued in the background,
    // the process is stopped by the terminal itself, as any program is,
    // until it is in the foreground.
    ByDefault in_background(SIGTTOU);
    hold->take_again();
  }
  g_continued.fetch_add(1);
  errno = saved_errno;
}

// Our handler on each of `signals`, with `mask` blocked while it runs; the
// dispositions before go to `before`.
void install_each(const int* signals, int count, void (*handler)(int), int flags,
                  const sigset_t& mask, struct sigaction* before) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = mask;
  for (int i = 0; i < count; ++i) {
    sigaction(signals[i], nullptr, &before[i]);
    // A signal the program was started ignoring (nohup, a background job)
    // stays ignored.
    if (before[i].sa_handler != SIG_IGN)
      sigaction(signals[i], &action, nullptr);
  }
}

void install() {
  if (g_installed)
    return;
  // One give-back or stop at a time.
  sigset_t mask = stop_signals();
  for (int sig : kSignals)
    sigaddset(&mask, sig);
  install_each(kSignals, kCount, give_back, SA_RESETHAND, mask, g_before);
  install_each(kStops, kStopCount, stop_and_continue, 0, mask, g_stops_before);
  g_installed = true;
}

void uninstall_if_idle() {
  if (!g_installed || g_hold.load() || g_device.load())
    return;
  for (int i = 0; i < kCount; ++i)
    sigaction(kSignals[i], &g_before[i], nullptr);
  for (int i = 0; i < kStopCount; ++i)
    sigaction(kStops[i], &g_stops_before[i], nullptr);
  g_installed = false;
}

// exit() on any path while the terminal is held, the picture up or a key
// awaited, still leaves the terminal as it was found. The holder, destroyed
// on the way out, then finds nothing left to put back.
void restore_at_exit() {
  if (GuardedTerminal* hold = g_hold.load())
    hold->restore();
}

static_assert(std::atomic<GuardedTerminal*>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<Abortable*>::is_always_lock_free);

}  // namespace

void guard_terminal(GuardedTerminal* hold) {
  static bool at_exit = std::atexit(restore_at_exit) == 0;
  (void)at_exit;
  g_hold.store(hold);
  install();
}

void unguard_terminal(GuardedTerminal* hold) {
  g_hold.compare_exchange_strong(hold, nullptr);
  uninstall_if_idle();
}

void guard_device(Abortable* device) {
  g_device.store(device);
  install();
}

void unguard_device() {
  g_device.store(nullptr);
  uninstall_if_idle();
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStops)
    sigaddset(&set, sig);
  return set;
}

unsigned times_continued() { return g_continued.load(); }

StopsBlocked::StopsBlocked() {
  sigset_t stops = stop_signals();
  pthread_sigmask(SIG_BLOCK, &stops, &mask_);
}

StopsBlocked::~StopsBlocked() { pthread_sigmask(SIG_SETMASK, &mask_, nullptr); }

ByDefault::ByDefault(int sig) noexcept : plain_(sig, SIG_DFL) {
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, &mask_);
}

ByDefault::~ByDefault() { sigprocmask(SIG_SETMASK, &mask_, nullptr); }

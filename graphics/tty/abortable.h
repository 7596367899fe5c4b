// What the signal guard gives back as a signal ends or stops the process:
// the terminal held and the device that holds the display. Interfaces, so
// that the guard knows neither the hold nor the devices, which use it.
#pragma once

// Something that holds the display, given back at once by abort(): called
// from signal handlers, so only async-signal-safe calls, and maybe more
// than once.
class Abortable {
 public:
  virtual void abort() noexcept = 0;

 protected:
  ~Abortable() = default;
};

// A terminal held under the guard: put back as a signal ends or stops the
// process, taken again once it is continued. Only async-signal-safe calls.
class GuardedTerminal {
 public:
  virtual bool taken() const noexcept = 0;
  virtual void restore() noexcept = 0;
  virtual bool take_again() noexcept = 0;

 protected:
  ~GuardedTerminal() = default;
};

// What a signal that ends the process gives back besides the terminal.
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

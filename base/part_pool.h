// Threads kept for the parts of run_in_parts (parts.h), so that a stage
// split over the cores does not start its threads anew each time.
//
// Starting a thread (its stack, its clone, its first scheduling) took 30 to
// 40 microseconds here, one after another on the calling thread, and a
// stage of fifteen parts paid half a millisecond for that before its own
// part began: more than many a stage's whole work. The pool's threads are
// started the first time they are wanted, then sleep on a word of their own
// between stages (after a spin of a few microseconds, for a stage that
// follows at once), and are woken with one system call each.
//
// One caller at a time has the pool; a caller that finds it taken (another
// thread's stage, or a part of the stage that has it), or that runs at
// another priority than the pool's threads, starts threads of its own as
// before. The pool's threads take no asynchronous signal, so that a
// signal meant for the program reaches a thread that waits for it; a fault
// of their own (SIGSEGV and the like) is still theirs.
#pragma once

// A stage's parts 1 to `helpers` handed to the pool's threads, each
// running body(context, part) on a thread of its own.
class PoolRun {
 public:
  using Body = void (*)(const void* context, unsigned part);

  // Takes the pool and hands parts 1 to helpers() to its threads, starting
  // those it lacks as far as threads can be started. Without the pool (in
  // use, or no thread to be had), taken() is false and nothing runs.
  PoolRun(unsigned helpers, Body body, const void* context);
  // Waits for the parts handed over, and gives the pool back.
  ~PoolRun();
  PoolRun(const PoolRun&) = delete;
  PoolRun& operator=(const PoolRun&) = delete;

  bool taken() const { return taken_; }
  // The parts handed over: 1 to helpers() run on the pool's threads.
  unsigned helpers() const { return helpers_; }

 private:
  bool taken_ = false;
  unsigned helpers_ = 0;
};

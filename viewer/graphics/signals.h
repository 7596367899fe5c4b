// Giving the terminal and the display back when a signal ends the process.
// While a terminal is held or a device is open, the signals that end a
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and the crashes SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) first put the terminal back and abort the device,
// then end the process as the signal would have. At other times the
// dispositions are the program's own. A process that ends by exit() while a
// terminal is held gets it back as well.
#pragma once

class Device;
class TerminalHold;

// The hold whose terminal is put back; one at a time. Unguarding a hold that
// is not the guarded one leaves the guard alone.
void guard_terminal(TerminalHold* hold);
void unguard_terminal(TerminalHold* hold);

void guard_device(Device* device);
void unguard_device();

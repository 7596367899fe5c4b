// Giving the terminal and the display back when a signal ends the process.
// While a terminal is held in its key-wait settings or a device is open, the
// signals that end a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and the
// crashes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) first put the terminal's
// settings back and abort the device, then end the process as the signal
// would have. At other times the dispositions are the program's own.
#pragma once

#include <termios.h>

class Device;

// `saved` are the settings to put back on the terminal `fd`.
void guard_terminal(int fd, const termios& saved);
void unguard_terminal();

void guard_device(Device* device);
void unguard_device();

// Starting a device that lives in a module of its own, loaded on first use.
#pragma once

#include "device.h"

// What a device module exports, as zelto_NAME_device: its start function.
// A program that links a device in (the tests do) is given that one, and
// loads no module for it.
extern "C" DeviceStart zelto_window_device() __attribute__((weak));
extern "C" DeviceStart zelto_terminal_device() __attribute__((weak));

// Loads the module zelto-NAME.so beside the program (as built) or in the
// program's module directory (as installed), and starts its device. A module
// that can not be loaded is a device that can not start: nullptr with -2,
// after a line on standard error saying why.
std::unique_ptr<Device> start_module_device(const char* name, DeviceStart (*linked)(), const std::string& argument,
                                            const Screen& screen, int16_t& code);

// Starting a device that lives in a module of its own, zelto-NAME.so, loaded
// on first use: the window and the terminal need large libraries that a run
// writing a PNG never uses.
#pragma once

#include "device.h"

// Starts the device that module zelto-NAME.so exports as zelto_NAME_device.
// A program that links the device in and exports that (the tests do) is
// given its own, and loads no module. Modules are loaded only from the
// absolute paths of module_paths, so never where the program's location is
// unknown. A module that can not be loaded is a device that can not start:
// nullptr with -2 and the reason.
std::unique_ptr<Device> start_module_device(const char* name, const DeviceSetup& setup,
                                            int16_t* code, std::string* err);

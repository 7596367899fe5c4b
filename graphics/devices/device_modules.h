// Starting a device that lives in a module of its own, zelto-NAME.so, loaded
// on first use: the window and the terminal need large libraries that a run
// writing a PNG never uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"

// Starts the device that module zelto-NAME.so exports as zelto_NAME_device.
// A program that links the device in and exports that (the tests do) is
// given its own, and loads no module. Modules are loaded only from the
// absolute paths of module_paths, so never where the program's location is
// unknown. A module that can not be loaded is a device that can not start:
// nullptr with -2 and the reason.
std::unique_ptr<Device> start_module_device(const char* name, const DeviceSetup& setup,
                                            int16_t& code, Reason& reason);

// The directory of the program that the link `link` names (/proc/self/exe
// for the running one), with its final slash; nullopt where that can not be
// read whole.
std::optional<std::string> program_dir(const char* link);

// The files that may hold module `name`, in the order to try them, for a
// program in `dir` (nullopt where its location is unknown): beside it, as
// built, then in the module directory `modules`, as installed, which is
// absolute or relative to the program's directory.
std::vector<std::string> module_paths(std::string_view name, const std::optional<std::string>& dir,
                                      std::string_view modules);

// Loads the first of `paths` that loads. Else nullptr, with the loader's
// error for the first of them that is there in `reason`, or where none is,
// its error for the last.
void* load_module(const std::vector<std::string>& paths, Reason& reason);

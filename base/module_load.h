// Loading a module that lives beside the program, or where it is installed:
// the devices that need large libraries, and any part that wants one only
// when it is used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// error for the first of them that is there in *err, or where none is, its
// error for the last.
void* load_module(const std::vector<std::string>& paths, std::string* err);

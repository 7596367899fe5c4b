/*
 * Starts a device by name: its entry function is looked up among the symbols already in the
 * process, and only when absent there is a module loaded to supply it. The candidate paths are
 * tried in order, and a failure comes back as a code with the loader's own words.
 */
#include "device_modules.h"

#include <dlfcn.h>
#include <unistd.h>

std::optional<std::string> program_dir(const char* link) {
  char path[4096];
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0)
    return "";
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

std::vector<std::string> module_paths(std::string_view name, const std::optional<std::string>& dir,
                                      std::string_view modules) {
  const std::string file = "zelto-" + std::string(name) + ".so";
  const std::string at = dir.value_or("");
  return {at + file, at + std::string(modules) + "/" + file};
}

// The first path that loads wins, so order matters; `reason` is written only when every path has
// failed, and then holds the last path's error.
void* load_module(const std::vector<std::string>& paths, Reason& reason) {
  Reason last;
  for (const std::string& path : paths) {
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
      return module;
    last = dlerror();
  }
  reason = last;
  return nullptr;
}

std::unique_ptr<Device> start_module_device(const char* name, const DeviceSetup& setup,
                                            int16_t& code, Reason& reason) {
  const std::string entry = std::string("zelto_") + name + "_device";
  void* exported = dlsym(RTLD_DEFAULT, entry.c_str());
  if (!exported) {
    // Modules stay loaded to the end: their devices' code must outlive them.
    void* module = load_module(module_paths(name, program_dir("/proc/self/exe"), ZELTO_MODULE_DIR),
                               reason);
    if (module && !(exported = dlsym(module, entry.c_str())))
      reason = dlerror();
    if (!exported) {
      reason = std::string("can not load the ") + name + " device: " + reason;
      code = kGrNotDetected;
      return nullptr;
    }
  }
  // The entry takes no arguments and returns the start function, hence two calls in a row.
  return reinterpret_cast<DeviceStart (*)()>(exported)()(setup, code, reason);
}

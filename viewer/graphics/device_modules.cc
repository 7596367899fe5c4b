#include "device_modules.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "graph_codes.h"

namespace {

// The directory of the running program, with its slash.
std::string program_dir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "";
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace

std::unique_ptr<Device> start_module_device(const char* name, DeviceStart (*linked)(),
                                            const std::string& argument, const Screen& screen,
                                            int16_t& code) {
  if (linked)
    return linked()(argument, screen, code);
  const std::string file = std::string("zelto-") + name + ".so";
  const std::string dir = program_dir();
  // Modules stay loaded to the end: their devices' code must outlive them.
  void* module = nullptr;
  for (const std::string& path : {dir + file, dir + ZELTO_MODULE_DIR + "/" + file}) {
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module)
      break;
  }
  const std::string entry = std::string("zelto_") + name + "_device";
  auto get_start = module ? reinterpret_cast<DeviceStart (*)()>(dlsym(module, entry.c_str()))
                          : nullptr;
  if (!get_start) {
    std::fprintf(stderr, "zelto: can not load the %s device: %s\n", name, dlerror());
    code = kGrNotDetected;
    return nullptr;
  }
  return get_start()(argument, screen, code);
}

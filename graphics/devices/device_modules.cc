#include "device_modules.h"

#include <dlfcn.h>

#include "base/module_load.h"

std::unique_ptr<Device> start_module_device(const char* name, const DeviceSetup& setup,
                                            int16_t* code, std::string* err) {
  const std::string entry = std::string("zelto_") + name + "_device";
  // A program that links the device in exports its start itself.
  void* exported = dlsym(RTLD_DEFAULT, entry.c_str());
  if (!exported) {
    const std::vector<std::string> paths =
        module_paths(name, program_dir("/proc/self/exe"), ZELTO_MODULE_DIR);
    // Modules stay loaded to the end: their devices' code must outlive them.
    void* module = nullptr;
    if (paths.empty())
      *err = "the program's own location is unknown";
    else if ((module = load_module(paths, err)) && !(exported = dlsym(module, entry.c_str())))
      *err = dlerror();
    if (!exported) {
      *err = std::string("can not load the ") + name + " device: " + *err;
      *code = kGrNotDetected;
      return nullptr;
    }
  }
  return reinterpret_cast<DeviceStart (*)()>(exported)()(setup, code, err);
}

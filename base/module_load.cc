#include "module_load.h"

#include <dlfcn.h>
#include <unistd.h>

std::optional<std::string> program_dir(const char* link) {
  // A read that fills all the room given may have been cut short, so the
  // room grows until the link fits with some to spare.
  std::string path(4096, '\0');
  for (;;) {
    ssize_t n = readlink(link, path.data(), path.size());
    if (n <= 0)
      return std::nullopt;
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  // Only an absolute location can say where the program's modules are;
  // anything else would be read from where the user happens to stand.
  if (path.front() != '/')
    return std::nullopt;
  return path.substr(0, path.rfind('/') + 1);
}

std::vector<std::string> module_paths(std::string_view name, const std::optional<std::string>& dir,
                                      std::string_view modules) {
  const std::string file = "zelto-" + std::string(name) + ".so";
  std::vector<std::string> paths;
  if (dir)
    paths.push_back(*dir + file);
  if (modules.starts_with('/'))
    paths.push_back(std::string(modules) + "/" + file);
  else if (dir)
    paths.push_back(*dir + std::string(modules) + "/" + file);
  return paths;
}

void* load_module(const std::vector<std::string>& paths, std::string* err) {
  // A file that is there and does not load says more than the files that
  // are not there at all.
  std::string last, of_one_there;
  for (const std::string& path : paths) {
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
      return module;
    last = dlerror();
    if (of_one_there.empty() && access(path.c_str(), F_OK) == 0)
      of_one_there = last;
  }
  *err = of_one_there.empty() ? last : of_one_there;
  return nullptr;
}

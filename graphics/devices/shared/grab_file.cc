/*
 * Tries the numbers from 1 up and lets the exclusive open itself decide which name is free, so
 * that nothing can slip in between looking and creating. The picture is then encoded and written
 * through that same descriptor.
 */
#include "grab_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "png_file.h"

std::string grab_name(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "zelto-%03d.png", number);
  return name;
}

std::optional<std::string> grab_screen(const std::string& dir, const Screen& screen,
                                       std::string* err) {
  for (int number = 1; number <= kLastGrab; ++number) {
    std::string name = grab_name(number);
    std::string path = dir + "/" + name;
    // Exclusive, so that a file made by anyone meanwhile is never truncated.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0) {
      *err = std::strerror(errno);
      return std::nullopt;
    }
    bool ok = write_png(fd, screen, err);
    // A failed write may show only at close, so that fails the grab too; a reason already in *err
    // is kept.
    if (::close(fd) != 0 && ok) {
      ok = false;
      *err = std::strerror(errno);
    }
    if (!ok) {
      unlink(path.c_str());
      return std::nullopt;
    }
    return name;
  }
  *err = "every name up to " + grab_name(kLastGrab) + " is taken";
  return std::nullopt;
}

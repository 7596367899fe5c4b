// For the tests of writes that the system may stop: the write done in a
// forked child, where a file size limit or a signal ends the child alone,
// and the names a directory holds afterwards, to see what a write left.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ChildResult {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string err;  // what it wrote on standard error
};

// Runs `body` in a child with SIGPIPE and SIGXFSZ at their default actions
// (whatever the test process has made of them) and at most `file_limit`
// bytes to a file; the child's status is what `body` returns.
inline ChildResult in_child(const std::function<int()>& body, rlim_t file_limit = RLIM_INFINITY) {
  int err[2];
  if (pipe(err) != 0)
    return {};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(err[0]);
    dup2(err[1], 2);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{file_limit, file_limit};
    if (file_limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0)
      _exit(125);
    const int status = body();
    std::fflush(stderr);
    _exit(status);
  }
  close(err[1]);
  ChildResult result;
  char buf[4096];
  ssize_t got;
  while ((got = read(err[0], buf, sizeof buf)) > 0)
    result.err.append(buf, static_cast<size_t>(got));
  close(err[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The names in `dir` but "." and "..", in order.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string name = e->d_name; name != "." && name != "..")
        names.push_back(name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/*
 * Starts a program with a pipe on each of its three standard streams, and makes temporary
 * directories for test files. The argument and environment arrays are built before the fork, so
 * the child has only to rearrange descriptors and exec. The parent then feeds input and collects
 * both outputs in one poll loop, and reaps the child once both outputs have reached their end.
 */
#include "subprocess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.emplace_back(*e);
  for (const std::string& setting : extra) {
    // The name keeps its '=', so "A=1" replaces "A=0" but leaves "AB=2" alone.
    std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (setting.size() > name.size())
      env.push_back(setting);
  }
  return env;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& input, const std::string& cwd, const RunOptions& options) {
  std::vector<std::string> environment = merged_environment(env);
  // These pointers borrow the strings of argv and environment, which must stay unchanged until
  // execve.
  std::vector<char*> args, envp;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec drops the original pipe ends in the new program, while the dup2 copies stay
  // open. A leftover in[1] there would keep its standard input from ever ending.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
      _exit(126);
    if (options.output_path) {
      close(1);
      if (!options.output_path->empty()) {
        const int to = open(options.output_path->c_str(), options.output_flags, 0644);
        // With 1 just closed and 0 in use, open normally returns 1 itself and no dup2 is needed.
        if (to != 1 && (to < 0 || dup2(to, 1) != 1))
          _exit(126);
      }
    }
    if (options.file_size_limit) {
      // An ignored signal stays ignored across execve, as the limit stays set.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // While the parent held out[1] or err[1], its reads would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  size_t written = 0;
  int to_child = in[1];
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
  int open_outputs = 2;
  while (open_outputs > 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, since a hangup may come without POLLIN; read then returns 0.
      if (fds[i].fd >= 0 && fds[i].revents) {
        char buf[65536];
        ssize_t got = read(fds[i].fd, buf, sizeof buf);
        if (got > 0) {
          (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(got));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_outputs;
        }
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      ssize_t put = write(fds[2].fd, input.data() + written, input.size() - written);
      if (put > 0)
        written += static_cast<size_t>(put);
      if (put <= 0 || written == input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  // The child may still be waiting for its input to end, which would block waitpid.
  if (fds[2].fd >= 0)
    close(fds[2].fd);
  int status = 0;
  waitpid(child, &status, 0);
  // An exit code of 3 gives 3; death by SIGTERM (15) gives 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelto-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string path = file(name);
  // The temporary stream closes at the end of this statement, flushing the bytes before the path
  // is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

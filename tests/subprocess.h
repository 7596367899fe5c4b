// Running a program as a user would from a script: in a session of its own,
// so that it has no controlling terminal, with text on its standard input.
#pragma once

#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// What a run may have other than a script's plain one.
struct RunOptions {
  // Standard output on this file, opened with `output_flags`, instead of the
  // pipe that fills RunResult::out; an empty path leaves it closed.
  std::optional<std::string> output_path;
  int output_flags = O_WRONLY | O_CREAT | O_TRUNC;
  // Files limited to this many bytes, with SIGXFSZ ignored, so that a write
  // past the limit fails with EFBIG.
  std::optional<rlim_t> file_size_limit;
};

// Runs argv[0] with the given arguments, the caller's environment plus `env`
// ("NAME=value", or "NAME=" to clear one), and `input` on standard input,
// in the working directory `cwd` (empty: the caller's).
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::string& input, const std::string& cwd = "",
              const RunOptions& options = {});

// A fresh directory under the temporary directory, removed with its files by
// the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file here and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // The bytes of a file here; empty if there is none.
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

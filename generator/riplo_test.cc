// riplo run whole, its standard output on a file, a pipe, a terminal, or a
// file that cannot take it.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "subprocess.h"

namespace {

constexpr int kWriting = O_WRONLY | O_CREAT | O_TRUNC;

// Runs riplo with no input, its standard output on `path` opened with
// `flags` (an empty path: standard output closed), files limited to
// `file_size_limit` bytes if given, and its error output collected.
RunResult run_riplo(const std::string& path, int flags = kWriting,
                    std::optional<rlim_t> file_size_limit = {}) {
  return run({RIPLO_PATH}, {}, "", "",
             {.output_path = path, .output_flags = flags, .file_size_limit = file_size_limit});
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Lines split at CR LF, numbered from 1: lines[0] is empty.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines = {""};
  for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

// The first line of the 100 values of row r, columns counted from 1.
size_t line_of(int row, int column) { return 1 + 100 * static_cast<size_t>(row - 1) + column; }

class RiploOutput : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string path = dir_->file("ripple.dat");
    outcome_ = run_riplo(path);
    bytes_ = contents(path);
    lines_ = split_lines(bytes_);
  }
  static void TearDownTestSuite() { delete dir_; }

  static inline TempDir* dir_ = nullptr;
  static inline RunResult outcome_;
  static inline std::string bytes_;
  static inline std::vector<std::string> lines_;
};

TEST_F(RiploOutput, EndsWellWithNothingOnTheErrorOutput) {
  EXPECT_EQ(outcome_.status, 0);
  EXPECT_EQ(outcome_.err, "");
}

TEST_F(RiploOutput, BytesAndLineEnds) {
  EXPECT_EQ(bytes_.size(), 170'055u);
  EXPECT_EQ(lines_.size() - 1, 10'003u);
  // Every CR and LF belongs to a CR LF pair, and the output ends on one.
  EXPECT_EQ(std::count(bytes_.begin(), bytes_.end(), '\r'), 10'003);
  EXPECT_EQ(std::count(bytes_.begin(), bytes_.end(), '\n'), 10'003);
  ASSERT_GE(bytes_.size(), 4u);
  EXPECT_EQ(bytes_.substr(bytes_.size() - 4), "\r\n\r\n");
}

TEST_F(RiploOutput, HeaderStopLineAndEmptyLine) {
  ASSERT_EQ(lines_.size(), 10'004u);
  EXPECT_EQ(lines_[1], "        100         100");
  EXPECT_EQ(lines_[10'002], "Stop - Program terminated.");
  EXPECT_EQ(lines_[10'003], "");
}

TEST_F(RiploOutput, EveryValueLineIsInExponentForm) {
  ASSERT_EQ(lines_.size(), 10'004u);
  for (size_t n = 2; n <= 10'001; ++n) {
    const std::string& line = lines_[n];
    ASSERT_EQ(line.size(), 15u) << "line " << n;
    const bool negative = line[2] == '-';
    const std::string number = line.substr(3);
    bool well_formed = line.compare(0, 2, "  ") == 0 && (negative || line[2] == ' ') &&
                       number[1] == '.' && number[8] == 'E' && (number[9] == '+' || number[9] == '-');
    for (size_t i : {0, 2, 3, 4, 5, 6, 7, 10, 11})
      well_formed = well_formed && number[i] >= '0' && number[i] <= '9';
    // The first digit is 0 only in zero, which has exponent +00 and no sign.
    if (number[0] == '0')
      well_formed = well_formed && number == "0.000000E+00" && !negative;
    EXPECT_TRUE(well_formed) << "line " << n << ": \"" << line << "\"";
  }
}

TEST_F(RiploOutput, NamedLines) {
  ASSERT_EQ(lines_.size(), 10'004u);
  const std::pair<size_t, const char*> named[] = {
      {102, "   0.000000E+00"},  {103, "   3.083932E-03"},  {104, "   6.167835E-03"},
      {105, "   9.251680E-03"},  {1012, "   3.035285E-01"}, {4951, "   9.006848E-01"},
      {2199, "  -1.201130E-03"}, {9723, "  -1.201130E-03"}, {7788, "   9.999989E-01"},
      {8679, "   9.999989E-01"}, {3701, "  -9.999902E-01"}, {9938, "  -9.999902E-01"},
      {10'001, "  -9.284497E-01"},
  };
  for (const auto& [n, text] : named)
    EXPECT_EQ(lines_[n], text) << "line " << n;
}

TEST_F(RiploOutput, ZerosAreRowOneAndColumnOne) {
  ASSERT_EQ(lines_.size(), 10'004u);
  for (int row = 1; row <= 100; ++row)
    for (int column = 1; column <= 100; ++column) {
      const bool zero = lines_[line_of(row, column)] == "   0.000000E+00";
      EXPECT_EQ(zero, row == 1 || column == 1) << "row " << row << ", column " << column;
    }
}

TEST_F(RiploOutput, SignsAndExponents) {
  ASSERT_EQ(lines_.size(), 10'004u);
  int positive = 0, negative = 0, zero = 0;
  std::map<std::string, int> exponents;
  double smallest = 1, largest = -1, least_magnitude = 1;
  for (size_t n = 2; n <= 10'001; ++n) {
    const std::string& line = lines_[n];
    const double value = std::strtod(line.c_str(), nullptr);
    (value > 0 ? positive : value < 0 ? negative : zero)++;
    ++exponents[line.substr(12)];
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
    if (value != 0)
      least_magnitude = std::min(least_magnitude, std::abs(value));
  }
  EXPECT_EQ(positive, 5954);
  EXPECT_EQ(negative, 3847);
  EXPECT_EQ(zero, 199);
  EXPECT_EQ(exponents, (std::map<std::string, int>{{"-01", 9179}, {"-02", 571}, {"-03", 51}, {"+00", 199}}));
  EXPECT_EQ(largest, 9.999989e-01);
  EXPECT_EQ(smallest, -9.999902e-01);
  EXPECT_EQ(least_magnitude, 1.201130e-03);
}

TEST_F(RiploOutput, SymmetricInRowsAndColumns) {
  ASSERT_EQ(lines_.size(), 10'004u);
  for (int row = 1; row <= 100; ++row)
    for (int column = row + 1; column <= 100; ++column)
      EXPECT_EQ(lines_[line_of(row, column)], lines_[line_of(column, row)])
          << "row " << row << ", column " << column;
}

TEST_F(RiploOutput, APipeGetsTheSameBytes) {
  const RunResult piped = run({RIPLO_PATH}, {}, "");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, bytes_);
}

// A terminal, in raw mode so that its line discipline passes the bytes through
// as written; riplo writes to it line by line.
TEST_F(RiploOutput, ATerminalGetsTheSameBytes) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios mode;
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    dup2(terminal, 1);
    execl(RIPLO_PATH, RIPLO_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(terminal);
  // Once riplo has ended and its side is closed, reading gives EIO.
  std::string shown;
  char buf[4096];
  for (ssize_t got; (got = read(master, buf, sizeof buf)) != 0;) {
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      break;
    shown.append(buf, static_cast<size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(shown, bytes_);
}

// A file that stops growing at a given size: what was written stays, as the
// first bytes of the whole output, and riplo stops there with the reason.
class RiploFileLimit : public RiploOutput, public testing::WithParamInterface<rlim_t> {};

TEST_P(RiploFileLimit, KeepsWhatWasWrittenAndStops) {
  const rlim_t limit = GetParam();
  TempDir dir;
  const std::string path = dir.file("ripple.dat");
  const RunResult outcome = run_riplo(path, kWriting, limit);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, std::string("riplo: write error: ") + std::strerror(EFBIG) + "\n");
  const std::string kept = contents(path);
  EXPECT_EQ(kept.size(), limit);
  EXPECT_EQ(kept, bytes_.substr(0, kept.size()));
  EXPECT_EQ(kept.find("Stop"), std::string::npos);
}

// Nothing, part of the header, a few buffers' worth in the middle of a line,
// and all but the last lines.
INSTANTIATE_TEST_SUITE_P(Limits, RiploFileLimit, testing::Values(0, 10, 100'003, 170'000));

TEST(RiploWriteFailure, DiskFull) {
  const RunResult outcome = run_riplo("/dev/full");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, std::string("riplo: write error: ") + std::strerror(ENOSPC) + "\n");
}

TEST(RiploWriteFailure, StandardOutputClosed) {
  const RunResult outcome = run_riplo("");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, std::string("riplo: write error: ") + std::strerror(EBADF) + "\n");
}

TEST(RiploWriteFailure, StandardOutputOpenOnlyForReading) {
  TempDir dir;
  const std::string path = dir.write("ripple.dat", "");
  const RunResult outcome = run_riplo(path, O_RDONLY);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, std::string("riplo: write error: ") + std::strerror(EBADF) + "\n");
  EXPECT_EQ(contents(path), "");
}

}  // namespace

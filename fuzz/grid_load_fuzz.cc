// Any bytes as a grid file, through the whole path from the bytes to the
// rescaled store, with the report going to a buffer.
//
// What must hold: a grid that loads has its size in range and every value in
// 0.05 to 1.05, the smallest at 0.05 and the largest at 1.05, and a report of
// its size, one dot per row and its range; a grid that does not load leaves a
// report ending in a message line of its own. And the same bytes give the
// same outcome whatever the blocks they arrive in, with carriage returns
// added anywhere and anything added after a Ctrl-Z; and read from a regular
// file by threads that read their own small blocks of it, the same values
// as the reads one by one give.
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "viewer/read/file_scan.h"
#include "viewer/read/grid_load.h"
#include "viewer/read/text_source.h"

namespace {

// Grids up to this many values (256 x 256) are loaded. A larger one adds no
// path of its own, only time spent filling megabytes, up to gigabytes, with
// one repeated value; the store's allocation failing for a huge header is
// left to the fault tests.
constexpr int64_t kMostValues = 1 << 16;

bool small_enough(std::string_view bytes) {
  // The header as the reader takes it: two integer reads.
  TextSource source(bytes, TextSource::kDosText);
  int64_t columns = 0;
  int64_t rows = 0;
  read_integer(source, &columns);
  read_integer(source, &rows);
  if (columns < 1 || rows < 1 || columns > 32767 || rows > 32767)
    return true;  // refused before anything is allocated
  return columns * rows <= kMostValues;
}

struct Outcome {
  bool loaded = false;
  std::string report;
  int16_t rows = 0;
  int16_t columns = 0;
  std::vector<float> values;
};

Outcome load(TextSource& source) {
  Outcome outcome;
  LoadedGrid grid;
  outcome.loaded = load_grid(source, "grid.dat", [&](std::string_view text) {
    outcome.report.append(text);
  }, &grid);
  outcome.rows = grid.rows;
  outcome.columns = grid.columns;
  if (outcome.loaded) {
    FUZZ_CHECK(grid.values != nullptr);
    const size_t count = static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.columns);
    outcome.values.assign(grid.values, grid.values + count);
  }
  std::free(grid.values);
  return outcome;
}

// A small generator seeded by the input, so that a crash reproduces.
struct Mix {
  uint64_t state;
  uint64_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
};

uint64_t seed_of(std::string_view bytes) {
  uint64_t h = 1469598103934665603ULL;
  for (char c : bytes)
    h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
  return h;
}

// The same text as `bytes` for the reader: carriage returns put in at places
// of the generator's choosing, and more after a Ctrl-Z.
std::string variant_of(std::string_view bytes, Mix& mix) {
  std::string text;
  for (char c : bytes) {
    if (mix.next() % 5 == 0)
      text.push_back('\r');
    text.push_back(c);
  }
  text += "\x1a 1 2 3 junk\n";
  return text;
}

// Loads `text` from a socket that hands it over in packets of the
// generator's sizes, so that numbers and runs of blanks straddle the blocks
// that the reader takes in.
Outcome load_in_blocks(const std::string& text, Mix& mix) {
  int ends[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0);
  int room = 1 << 20;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  // Up to 15 small packets, then the rest in packets smaller than the
  // reader's block, so that they fit in the socket's buffer and none is cut.
  size_t at = 0;
  for (int packets = 0; at < text.size(); ++packets) {
    size_t size = packets < 15 ? 1 + mix.next() % 64 : 60000;
    size = std::min(size, text.size() - at);
    FUZZ_CHECK(send(ends[0], text.data() + at, size, MSG_DONTWAIT) == static_cast<ssize_t>(size));
    at += size;
  }
  shutdown(ends[0], SHUT_WR);
  TextSource source(ends[1], TextSource::kDosText);
  Outcome outcome = load(source);
  close(ends[0]);
  close(ends[1]);
  return outcome;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Takes `prefix` off the front of `text`; false when it is not there.
bool take(std::string_view& text, std::string_view prefix) {
  if (!starts_with(text, prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

void check_loaded(const Outcome& o) {
  FUZZ_CHECK(o.rows >= 1 && o.columns >= 1);
  FUZZ_CHECK(o.values.size() == static_cast<size_t>(o.rows) * static_cast<size_t>(o.columns));
  float low = 2;
  float high = -1;
  for (float v : o.values) {
    FUZZ_CHECK(v >= 0.05f && v <= 1.05f);  // false for a NaN too
    low = std::min(low, v);
    high = std::max(high, v);
  }
  FUZZ_CHECK(low == 0.05f);
  FUZZ_CHECK(high == 1.05f || high == 0.05f);  // a flat grid is 0.05 all over

  // The size, the dots, any shortfall, the range, and nothing else.
  std::string_view report = o.report;
  FUZZ_CHECK(take(report, "     The size of file to read is " + std::to_string(o.rows) + " X " +
                              std::to_string(o.columns) + "\n"));
  FUZZ_CHECK(take(report, "     reading the file" + std::string(static_cast<size_t>(o.rows), '.') +
                              "\n\n\n"));
  if (starts_with(report, "     Only ")) {
    size_t end = report.find('\n');
    FUZZ_CHECK(end != std::string_view::npos);
    report.remove_prefix(end + 1);
  }
  FUZZ_CHECK(take(report, "     Maximum and minimum values are:  "));
  FUZZ_CHECK(report.size() >= 2 && report.substr(report.size() - 2) == "\n\n");
  std::string range(report.substr(0, report.size() - 2));
  FUZZ_CHECK(range.find('\n') == std::string::npos);
  char* rest = nullptr;
  double max = std::strtod(range.c_str(), &rest);
  std::string_view after(rest);
  FUZZ_CHECK(take(after, ",  "));
  const std::string second(after);
  double min = std::strtod(second.c_str(), &rest);
  FUZZ_CHECK(rest != second.c_str() && *rest == '\0');
  FUZZ_CHECK(std::isfinite(max) && std::isfinite(min) && min <= max);
  // A flat grid shows one value twice; the converse does not hold, as two
  // values that differ can print alike in seven digits.
  if (high == 0.05f)
    FUZZ_CHECK(min == max);
}

void check_refused(const Outcome& o) {
  // Whatever went before, the last line is a message of its own.
  const std::string& r = o.report;
  FUZZ_CHECK(starts_with(r, "     The size of file to read is "));
  FUZZ_CHECK(r.size() >= 2 && r.back() == '\n');
  size_t start = r.rfind('\n', r.size() - 2);
  start = start == std::string::npos ? 0 : start + 1;
  std::string_view last = std::string_view(r).substr(start);
  FUZZ_CHECK(take(last, "     "));
  FUZZ_CHECK(last.size() > 1 && last[0] != ' ');
}

// The values of `bytes` read from a file in memory by threads that each read
// blocks of 64 bytes of it (borders in every few numbers) against the reads
// one by one of the same bytes: the same values, report and progress calls.
void check_file_scan(std::string_view bytes) {
  TextSource memory(bytes, TextSource::kDosText);
  const GridHeader header = read_header(memory);
  if (!header_is_valid(header) || header.columns * header.rows > kMostValues)
    return;
  const int fd = memfd_create("grid", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  FUZZ_CHECK(lseek(fd, 0, SEEK_SET) == 0);
  TextSource file(fd, TextSource::kDosText);
  read_header(file);
  const auto rows = static_cast<size_t>(header.rows);
  const auto columns = static_cast<size_t>(header.columns);
  std::vector<float> by_file(rows * columns, 0.0f), one_by_one(rows * columns, 0.0f);
  size_t file_rows = 0, memory_rows = 0;
  const ValueReport a = read_file_values(file, by_file.data(), rows, columns,
                                         [&] { ++file_rows; }, ReadPlan{3, 64});
  const ValueReport b = read_values_one_by_one(memory, one_by_one.data(), rows, columns,
                                               [&] { ++memory_rows; });
  close(fd);
  FUZZ_CHECK(a.read == b.read && a.complete == b.complete && a.non_finite == b.non_finite &&
             a.end_index == b.end_index && file_rows == memory_rows);
  if (b.read > 0)
    FUZZ_CHECK(a.min == b.min && a.max == b.max);
  // Past a value beyond the floats the store is never looked at.
  const size_t kept = b.non_finite ? b.end_index : one_by_one.size();
  FUZZ_CHECK(std::memcmp(by_file.data(), one_by_one.data(), kept * sizeof(float)) == 0);
}

bool same(const Outcome& a, const Outcome& b) {
  // The values, when there are any, lie in 0.05 to 1.05: no NaN to compare.
  return a.loaded == b.loaded && a.report == b.report && a.rows == b.rows &&
         a.columns == b.columns && a.values == b.values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!small_enough(bytes))
    return -1;  // not worth keeping in the corpus

  TextSource whole(bytes, TextSource::kDosText);
  Outcome outcome = load(whole);
  if (outcome.loaded)
    check_loaded(outcome);
  else
    check_refused(outcome);

  Mix mix{seed_of(bytes)};
  FUZZ_CHECK(same(outcome, load_in_blocks(variant_of(bytes, mix), mix)));
  check_file_scan(bytes);
  return 0;
}

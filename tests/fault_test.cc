// zelto when memory runs out: the value store of a huge grid that can not be
// had, and then every allocation of a whole run failing in turn as the
// address space it may use shrinks page by page. Each is a clean report and
// status 1, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "subprocess.h"

namespace {

const std::string kZelto = ZELTO_PATH;
const std::string kPrlimit = "/usr/bin/prlimit";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kNoAddressLimit =
    "the sanitizers reserve terabytes of address space at start, so a limit on it stops "
    "the program before it runs";

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

long files_in(const std::string& dir) {
  return std::distance(std::filesystem::directory_iterator(dir),
                       std::filesystem::directory_iterator());
}

std::string size_line(int rows, int columns) {
  return "     The size of file to read is " + std::to_string(rows) + " X " +
         std::to_string(columns) + "\n";
}

// Runs zelto on `grid` with at most `limit` bytes of address space, or, in a
// build with a sanitizer, with its allocator refusing blocks over `limit`
// bytes, which it then gives back as null.
RunResult run_limited(const std::string& grid, size_t limit, const std::string& picture,
                      std::vector<std::string> env = {}) {
  env.push_back("ZELTO_DEVICE=png:" + picture);
  if (kSanitized) {
    const std::string options =
        "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(limit >> 20);
    env.push_back("ASAN_OPTIONS=" + options);
    env.push_back("TSAN_OPTIONS=" + options);
    return run({kZelto, grid}, env, "1\n");
  }
  return run({kPrlimit, "--as=" + std::to_string(limit), kZelto, grid}, env, "1\n");
}

TEST(OutOfMemory, ValueStoreOfAHugeGrid) {
  TempDir dir;
  struct Case {
    int columns;
    int rows;
  };
  // 4 GiB, 2 GiB and 1 GiB of values, against half a gigabyte.
  for (const Case& c : {Case{32767, 32767}, Case{32767, 16384}, Case{16384, 16384}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const std::string grid =
        dir.write("huge.dat", std::to_string(c.columns) + " " + std::to_string(c.rows) + "\n1 2 3\n");
    RunResult r = run_limited(grid, size_t{512} << 20, dir.file("p.png"));
    EXPECT_EQ(r.out, size_line(c.rows, c.columns) + "     out of memory\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(exists(dir.file("p.png")));
  }
}

// One row of 32767 columns, drawn reduced to the 4095 that the largest
// screen sets apart, and every block of a page or more given a mapping of
// its own that goes back when the block is freed, so that each allocation
// fails at limits of its own as the limit shrinks: the picture's encoding,
// the polygon buffer, the screen, the reduced row, and last the value store.
class AddressSpaceSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitized)
      GTEST_SKIP() << kNoAddressLimit;
    std::string text = "32767 1\n";
    for (int i = 0; i < 32767; ++i)
      text += std::to_string(i % 10) + (i % 20 == 19 ? "\n" : " ");
    grid = dir.write("row.dat", text);
    read_ok = size_line(1, 32767) + "     reading the file.\n\n\n" +
              "     Maximum and minimum values are:  9.000000e+00,  0.000000e+00\n\n";
  }

  RunResult at(size_t limit) {
    return run_limited(grid, limit, picture(), {"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4096"});
  }
  std::string picture() const { return dir.file("p.png"); }

  TempDir dir;
  std::string grid;
  std::string read_ok;  // the dialogue up to the hint lines
};

TEST_F(AddressSpaceSweep, EveryFailureIsReportedCleanly) {
  // The least address space in pages that a whole run needs, by halving:
  // the runs below it fail, those at or above it succeed.
  constexpr size_t kPage = 4096;
  size_t low = 1;             // too little for anything
  size_t high = 1 << 16;      // 256 MiB: plenty
  ASSERT_EQ(at(high * kPage).status, 0);
  while (high - low > 1) {
    size_t middle = (low + high) / 2;
    (at(middle * kPage).status == 0 ? high : low) = middle;
  }

  // Then down from there a page at a time through the blocks taken last,
  // and faster on to the value store's failure, at most 64 MiB further down.
  bool renderer_failed = false;
  bool reader_failed = false;
  for (size_t pages = high - 1; pages > 64 && pages + (1 << 14) > high && !reader_failed;
       pages -= pages + 512 > high ? 1 : 64) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    std::remove(picture().c_str());
    RunResult r = at(pages * kPage);
    if (r.status == 0)
      continue;
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(exists(picture()));  // no empty or partial picture
    EXPECT_EQ(files_in(dir.path()), 1);  // nor a hidden one beside the grid
    // The value store had no room, or before it the text's first buffer,
    // or before the dialogue began the program's own first strings; or,
    // once read, the grid had none to be reduced for its picture in.
    if (r.out == size_line(1, 32767) + "     out of memory\n" || r.out == "     out of memory\n" ||
        r.out == "out of memory\n" || r.out == read_ok + "     out of memory\n") {
      reader_failed = true;
      continue;
    }
    ASSERT_EQ(r.out.substr(0, read_ok.size()), read_ok) << r.out << r.err;
    const std::string rest = r.out.substr(r.out.rfind("-->") + 3);
    if (rest == "out of memory\n") {
      renderer_failed = true;
      continue;
    }
    // Anything else says why: no memory for the screen, or none to encode
    // the picture in.
    if (rest.empty()) {
      const std::string drawn_as =
          "zelto: 32767 x 1 drawn as 4095 x 1 (the highest value of each block)\n";
      EXPECT_EQ(r.err.find(drawn_as + "zelto: can not write " + picture() + ": "), 0) << r.err;
      EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(rest.find("Graphics error: Not enough memory to load driver\n"), 0) << rest;
    }
  }
  EXPECT_TRUE(renderer_failed);
  EXPECT_TRUE(reader_failed);
}

// A grid large enough that its surface is drawn in bands on as many threads
// as there are cores, and its values short, so that its text is small: each
// thread that starts takes address space for its stack, and whatever it
// then allocates, it may find none left. From the least address space a run
// needs up through the room of every thread, each limit gives the picture or
// the program's own report after the dialogue, never an abort.
TEST_F(AddressSpaceSweep, ThreadsShortOfRoomAreReportedCleanly) {
  constexpr int kSide = 1000;
  std::string text = std::to_string(kSide) + " " + std::to_string(kSide) + "\n";
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      text += std::to_string((r * c / 7 + c) % 10) + (c + 1 == kSide ? "\n" : " ");
  grid = dir.write("square.dat", text);
  const std::string read_start = size_line(kSide, kSide) + "     reading the file.";

  constexpr size_t kMiB = size_t{1} << 20;
  size_t low = 1;
  size_t high = 256;  // plenty
  ASSERT_EQ(at(high * kMiB).status, 0);
  while (high - low > 1) {
    size_t middle = (low + high) / 2;
    (at(middle * kMiB).status == 0 ? high : low) = middle;
  }
  // A thread's stack is 8 MiB: a step of one finds each number of threads
  // started with every amount of room left over, up to all of them.
  int pictures = 0;
  for (size_t mib = high; mib < high + 128; ++mib) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    std::remove(picture().c_str());
    RunResult r = at(mib * kMiB);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.out << r.err;
    if (r.status == 0) {
      EXPECT_TRUE(exists(picture()));
      ++pictures;
      continue;
    }
    EXPECT_FALSE(exists(picture()));
    EXPECT_EQ(files_in(dir.path()), 2);  // the two grids alone
    // The dialogue as far as it got, and then why.
    ASSERT_EQ(r.out.substr(0, read_start.size()), read_start) << r.out << r.err;
    const size_t prompt = r.out.rfind("-->");
    if (prompt == std::string::npos) {  // the reader's report
      EXPECT_EQ(r.out.substr(r.out.size() - 19), "     out of memory\n") << r.out;
      continue;
    }
    const std::string rest = r.out.substr(prompt + 3);
    if (rest.empty())
      EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
    else
      EXPECT_TRUE(rest == "out of memory\n" ||
                  rest.find("Graphics error: Not enough memory to load driver\n") == 0)
          << rest;
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace

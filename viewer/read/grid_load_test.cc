#include "grid_load.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Load {
  bool ok;
  std::string said;
  std::vector<float> values;
};

Load load(TextSource& source) {
  Load result;
  LoadedGrid grid;
  result.ok = load_grid(source, "g.dat", [&](std::string_view s) { result.said += s; }, &grid);
  if (result.ok)
    result.values.assign(grid.values, grid.values + grid.rows * grid.columns);
  std::free(grid.values);
  return result;
}

Load load(const std::string& text) {
  TextSource source(text, TextSource::kDosText);
  return load(source);
}

const char kThreeByTwoSaid[] =
    "     The size of file to read is 2 X 3\n"
    "     reading the file..\n\n\n"
    "     Maximum and minimum values are:  6.000000e+00,  1.000000e+00\n\n";

TEST(LoadGrid, ThreeByTwoExample) {
  Load r = load("3 2\n1 2 3\n4 5 6\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.said,
            "     The size of file to read is 2 X 3\n"
            "     reading the file..\n\n\n"
            "     Maximum and minimum values are:  6.000000e+00,  1.000000e+00\n\n");
  EXPECT_EQ(r.values, (std::vector<float>{0.05f, 0.25f, 0.45f, 0.65f, 0.85f, 1.05f}));
}

// A zero and a minus zero in the range: the first value read sets it and
// only a strictly larger or smaller one moves it, so the range is the
// first zero's, whether or not values follow past the grid's last place
// (the block reader then ranges only the values it places).
TEST(LoadGrid, RangeOfZerosIsTheFirstOnes) {
  const std::string plus_first = "     Maximum and minimum values are:  0.000000e+00,  0.000000e+00\n\n";
  const std::string minus_first =
      "     Maximum and minimum values are:  -0.000000e+00,  -0.000000e+00\n\n";
  struct Case {
    const char* text;
    const std::string& range;
  };
  const Case cases[] = {
      {"2 1 0 -0", plus_first}, {"2 1 0 -0 7", plus_first}, {"2 1 0 -0\r\n 7 8 9", plus_first},
      {"2 1 -0 0", minus_first}, {"2 1 -0 0 7", minus_first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Load r = load(c.text);
    ASSERT_TRUE(r.ok);
    ASSERT_GE(r.said.size(), c.range.size());
    EXPECT_EQ(r.said.substr(r.said.size() - c.range.size()), c.range);
  }
}

TEST(LoadGrid, FailuresAreSaidNotEnded) {
  for (const char* text : {"", "0 3", "2 2 abc", "2 2 1 inf"}) {
    SCOPED_TRACE(text);
    Load r = load(text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.said.rfind("     The size of file to read is ", 0), 0u);
  }
}

// A writer that keeps the FIFO open after the grid, as one that waits for
// the viewer to end would: every value is there, so the load must end
// without the end of the file. The writer waits a long while at most, as a
// guard against the hang, and the test fails if it had to give up.
TEST(LoadGrid, EndsWhileTheWriterHoldsTheFifoOpen) {
  char dir[] = "/tmp/grid-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/grid";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::promise<void> loaded;
  std::future<void> loaded_yet = loaded.get_future();
  bool gave_up = false;
  std::thread writer([&] {
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string text = "3 2\n1 2 3\n4 5 6\n";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    gave_up = loaded_yet.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
    close(fd);
  });
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  TextSource source(fd, TextSource::kDosText);
  Load r = load(source);
  loaded.set_value();
  writer.join();
  close(fd);
  unlink(path.c_str());
  rmdir(dir);
  EXPECT_FALSE(gave_up) << "the load waited for the writer to close the FIFO";
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.said, kThreeByTwoSaid);
}

// A file whose tail can not be read: the text in memory, right before a page
// that no read can take bytes from, read through /proc/self/mem (a regular
// file, so the reader may read ahead of the values there). A read that
// reaches the page fails with an input/output error.
class TailUnreadable {
 public:
  explicit TailUnreadable(const std::string& text) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (text.size() + page - 1) / page * page + page;
    char* region = static_cast<char*>(
        mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(region, MAP_FAILED);
    region_ = region;
    // The last page shows an empty file: there are no bytes behind it.
    int empty = memfd_create("empty", MFD_CLOEXEC);
    EXPECT_NE(mmap(region + size_ - page, page, PROT_READ, MAP_SHARED | MAP_FIXED, empty, 0),
              MAP_FAILED);
    close(empty);
    char* at = region + size_ - page - text.size();
    std::memcpy(at, text.data(), text.size());
    fd_ = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(lseek(fd_, static_cast<off_t>(reinterpret_cast<uintptr_t>(at)), SEEK_SET),
              static_cast<off_t>(reinterpret_cast<uintptr_t>(at)));
  }
  ~TailUnreadable() {
    close(fd_);
    munmap(region_, size_);
  }
  int fd() const { return fd_; }

 private:
  void* region_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
};

// Values that stop short of the unreadable tail load, however much text lies
// between them and it; a value that may go on into the tail, or a place left
// for the tail to fill, fails the load as a read error.
TEST(LoadGrid, AReadErrorPastTheLastValueNeededChangesNothing) {
  // 250 x 250 values over about a megabyte, so that they are scanned on
  // threads, with megabytes of further text after them.
  std::string big = "250 250\r\n";
  for (int i = 0; i < 250 * 250; ++i) {
    char value[32];
    std::snprintf(value, sizeof value, "%15.6E\r\n", (i % 977) * 0.25 - 7);
    big += value;
  }
  const std::string big_values = big;
  for (int i = 0; i < 400000; ++i)
    big += "9 ";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"values then the tail", "3 2\n1 2 3\n4 5 6\n", true},
      {"more numbers before the tail", "3 2\n1 2 3\n4 5 6\n7 8 9 10 ", true},
      {"a word before the tail", "3 2\n1 2 3\n4 5 6\nxyz", true},
      {"many values, megabytes before the tail", big, true},
      {"the last value may go on into the tail", "3 2\n1 2 3\n4 5 6", false},
      {"the last value is missing", "3 2\n1 2 3\n4 5 ", false},
      {"many values, the last missing", big_values.substr(0, big_values.size() - 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TailUnreadable file(c.text);
    TextSource source(file.fd(), TextSource::kDosText);
    Load r = load(source);
    EXPECT_EQ(r.ok, c.ok) << r.said;
    if (c.ok) {
      EXPECT_EQ(r.said.find("can not read"), std::string::npos);
    } else {
      const std::string failure = "     can not read file  g.dat: " + std::string(std::strerror(EIO)) + "\n";
      EXPECT_EQ(r.said.substr(r.said.size() - std::min(r.said.size(), failure.size())), failure);
    }
  }
}

}  // namespace

#include "grid_load.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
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

}  // namespace

#include "tiff_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A TIFF whose reader's module does not load, or is no such module, is
// left to GDAL, without a word.
TEST(TiffLoader, AModuleThatDoesNotLoadLeavesTheFileToGdal) {
  char dir[] = "/tmp/tiff_loader_test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/grid.tif";
  std::ofstream(file, std::ios::binary) << std::string("II*\0\x08\0\0\0", 8);
  const std::string broken = std::string(dir) + "/zelto-tiff.so";
  std::ofstream(broken) << "no";
  for (const std::vector<std::string>& paths :
       {std::vector<std::string>{std::string(dir) + "/missing/zelto-tiff.so"},
        std::vector<std::string>{broken}, std::vector<std::string>{"libm.so.6"},
        std::vector<std::string>{}})
    EXPECT_EQ(open_plain_tiff_from(paths, file, -1, "", 0), nullptr);
  ASSERT_EQ(std::system(("rm -r " + std::string(dir)).c_str()), 0);
}

}  // namespace

/*
 * Checks the name matching on a table of pairs, then the whole decision on files in a real
 * temporary directory. The fixture makes a new directory for each test and removes it afterwards,
 * so a side file written by one test does not reach the next. The expectation of false holds only
 * where GDAL_PAM_PROXY_DIR and GDAL's configuration files are absent, as either gives true before
 * the directory is listed.
 */
#include "gdal_side_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(GdalSideFiles, ThePamAndAuxFilesOfTheFileInAnyCase) {
  const struct {
    const char* file;
    const char* entry;
    bool side;
  } cases[] = {
      {"big.tif", "big.tif.aux.xml", true},
      {"big.tif", "BIG.TIF.AUX.XML", true},
      {"big.tif", "big.tif.aux", true},
      {"big.tif", "big.aux", true},
      {"big.tif", "big.AUX", true},
      {"big.tif", "big.aux.xml", true},
      {"grid", "grid.aux.xml", true},
      {"a.b.tif", "a.b.aux", true},
      {"big.tif", "big.tif", false},
      {"big.tif", "big.npy", false},
      {"big.tif", "big.tif.ovr", false},
      {"big.tif", "big.tif.msk", false},
      {"big.tif", "big.tfw", false},
      {"big.tif", "bigger.aux", false},
      {"big.tif", "big.tif.aux.xml~", false},
      {"big.tif", "a.aux", false},
      {"a.b.tif", "a.aux", false},
      {".tif", ".aux", false},
      {".tif", ".tif.aux.xml", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_gdal_side_file(c.file, c.entry), c.side) << c.file << " beside " << c.entry;
}

class SideFilesInADirectory : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the name it chose over the X's.
    char dir[] = "/tmp/gdal_side_files_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // Only the names matter to the code under test; each temporary stream closes, leaving its file
    // in place, at the end of its statement.
    std::ofstream(dir_ + "/grid.tif") << "II*";
    std::ofstream(dir_ + "/grid.npy") << "";
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -r " + dir_).c_str()), 0); }
  std::string dir_;
};

TEST_F(SideFilesInADirectory, AFileAloneIsReadAloneAndOneBesideASideFileIsNot) {
  EXPECT_FALSE(gdal_may_read_beside(dir_ + "/grid.tif"));
  // The case differs from grid.tif on purpose, so the match has to come from comparing listed
  // names.
  std::ofstream(dir_ + "/Grid.TIF.aux.xml") << "<PAMDataset/>";
  EXPECT_TRUE(gdal_may_read_beside(dir_ + "/grid.tif"));
}

// A directory that is not there can not be listed, so GDAL's side files
// in it can not be ruled out.
TEST_F(SideFilesInADirectory, ADirectoryThatCanNotBeListedRulesNothingOut) {
  EXPECT_TRUE(gdal_may_read_beside(dir_ + "/gone/grid.tif"));
}

// GDAL may keep PAM files in a directory of their own.
TEST_F(SideFilesInADirectory, PamFilesKeptElsewhereRuleNothingOut) {
  ASSERT_EQ(setenv("GDAL_PAM_PROXY_DIR", dir_.c_str(), 1), 0);
  // The answer is kept until the variable is unset, since the environment is shared with the tests
  // that run later in this process.
  const bool beside = gdal_may_read_beside(dir_ + "/grid.tif");
  ASSERT_EQ(unsetenv("GDAL_PAM_PROXY_DIR"), 0);
  EXPECT_TRUE(beside);
}

}  // namespace

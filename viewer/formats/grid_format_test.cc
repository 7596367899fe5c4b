/*
 * Checks detection, the format names and the reading of the head. Detection is run on a table of
 * heads and paths, then at the edge of the bytes it may look at. The head is read once from a
 * regular file, which must keep its offset, and from pipes of several sizes, where the bytes taken
 * must be handed back.
 */
#include "grid_format.h"

#include <gtest/gtest.h>
#include <string>

#include "test_files.h"

namespace {

using namespace std::string_literals;

// `head` is a std::string so that the heads written with the s suffix keep their NUL bytes and
// full length.
struct Case {
  std::string head;
  const char* path;
  GridFormat format;
};

TEST(GridFormat, ByContentThenByNameElseText) {
  // Many names are at odds with their content, as NumPy's magic in "array.csv", to show which of
  // the two decides.
  const Case cases[] = {
      // Marks in the first bytes win over any name.
      {"II*\0\x08\0\0\0"s, "a.dat", GridFormat::kGdal},
      {"MM\0*\0\0\0\x08"s, "a", GridFormat::kGdal},
      {"II+\0\x08\0\0\0"s, "big.txt", GridFormat::kGdal},
      {"MM\0+\0\x08\0\0"s, "big", GridFormat::kGdal},
      {"\x89PNG\r\n\x1a\n"s, "picture.csv", GridFormat::kGdal},
      {"\x89HDF\r\n\x1a\n"s, "x.npy", GridFormat::kGdal},
      {"CDF\x01\0\0\0\0"s, "sea", GridFormat::kGdal},
      {"CDF\x02\0\0\0\0"s, "sea", GridFormat::kGdal},
      {"P2\n3 2\n255\n"s, "grey", GridFormat::kGdal},
      {"P5 3 2 255\n"s, "grey", GridFormat::kGdal},
      {"ncols 3\nnrows 2\n"s, "dem.dat", GridFormat::kGdal},
      {"  NCOLS\t3\r\n"s, "dem", GridFormat::kGdal},
      {"\x93NUMPY\x01\0"s, "array.csv", GridFormat::kNpy},
      {"\x93NUMPY\x01\0"s, "array", GridFormat::kNpy},
      // Near misses of the marks stay text.
      {"P2x"s, "p", GridFormat::kText},
      {"P7 3"s, "p", GridFormat::kText},
      {"ncolsx 3"s, "n", GridFormat::kText},
      {"CDF\x03"s, "c", GridFormat::kText},
      // Then the extension, in any case.
      {"3 2\n1 2 3\n", "grid.npy", GridFormat::kNpy},
      {"1,2,3\n", "grid.csv", GridFormat::kCsv},
      {"1\t2\t3\n", "/data/GRID.TSV", GridFormat::kCsv},
      {"", "dem.tif", GridFormat::kGdal},
      {"", "dem.TIFF", GridFormat::kGdal},
      {"", "n45e007.hgt", GridFormat::kGdal},
      {"", "sea.nc", GridFormat::kGdal},
      {"", "x.h5", GridFormat::kGdal},
      {"", "x.vrt", GridFormat::kGdal},
      {"", "x.Asc", GridFormat::kGdal},
      // Every other file is a text grid, digits first or not.
      {"3 2\n1 2 3\n4 5 6\n", "grid.dat", GridFormat::kText},
      {"3,2\n1,2,3\n", "grid.txt", GridFormat::kText},
      {"3 2\n", "grid", GridFormat::kText},
      {"3 2\n", "dir.csv/grid", GridFormat::kText},
      {"3 2\n", ".csv", GridFormat::kText},
      {"", "", GridFormat::kText},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the unprintable bytes, so a failing case can be told from the others.
    SCOPED_TRACE(std::string(c.path) + " " + testing::PrintToString(c.head));
    EXPECT_EQ(detect_grid_format(c.head, c.path), c.format);
  }
}

TEST(GridFormat, LooksOnlyAtTheFirstBytes) {
  // Leading white is skipped before "ncols" is looked for, so without the cut at 512 bytes this
  // head would go to GDAL.
  std::string head(kFormatHeadBytes, ' ');
  head += "ncols 3\n";
  EXPECT_EQ(detect_grid_format(head, "x"), GridFormat::kText);
  // "ncols 3\n" is 8 bytes, so after 504 spaces it ends just at byte 512 and is seen whole.
  head = std::string(kFormatHeadBytes - 8, ' ') + "ncols 3\n";
  EXPECT_EQ(detect_grid_format(head, "x"), GridFormat::kGdal);
}

TEST(GridFormat, NamesForTheOption) {
  for (GridFormat f : {GridFormat::kText, GridFormat::kNpy, GridFormat::kCsv, GridFormat::kGdal}) {
    std::string err;
    EXPECT_EQ(grid_format_named(grid_format_name(f), &err), f);
  }
  std::string err;
  EXPECT_EQ(grid_format_named("CSV", &err), GridFormat::kCsv);
  // An extension, a part of a name and a name with a space after it are all refused: the whole
  // name has to match.
  for (const char* wrong : {"", "tiff", "np", "csv "}) {
    err.clear();
    EXPECT_FALSE(grid_format_named(wrong, &err).has_value()) << wrong;
    // The refusal quotes the name, so even an empty one shows, as ''.
    EXPECT_NE(err.find(std::string("'").append(wrong).append("'")), std::string::npos) << err;
    EXPECT_NE(err.find("text, npy, csv and gdal"), std::string::npos) << err;
  }
}

TEST(GridFormat, HeadOfARegularFileLeavesItWhole) {
  // 606 bytes, more than the 512 of the head, so that the cut is tested too.
  const std::string bytes = "\x93NUMPY" + std::string(600, 'x');
  TempFile file(bytes);
  const int fd = file.open();
  ASSERT_GE(fd, 0);
  std::string head, taken, err;
  ASSERT_TRUE(read_format_head(fd, &head, &taken, &err)) << err;
  EXPECT_EQ(head, bytes.substr(0, kFormatHeadBytes));
  EXPECT_TRUE(taken.empty());
  // The next reader of this descriptor must still begin at the first byte.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  ::close(fd);
}

TEST(GridFormat, HeadOfAPipeIsTakenFromIt) {
  // An empty pipe, one shorter than the head and one longer, of which only the first 512 bytes may
  // be reported.
  for (size_t size : {size_t{0}, size_t{5}, size_t{2000}}) {
    const std::string bytes(size, 'a');
    PipeFeed feed(bytes);
    std::string head, taken, err;
    ASSERT_TRUE(read_format_head(feed.fd(), &head, &taken, &err)) << err;
    EXPECT_EQ(head, bytes.substr(0, kFormatHeadBytes));
    EXPECT_EQ(taken, head);
  }
}

}  // namespace

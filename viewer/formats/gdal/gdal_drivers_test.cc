/*
 * Checks the recognition of TIFFs by their first bytes, and then which drivers GDAL has after a
 * TIFF and after a text grid. Registration lasts as long as the process, so the second test
 * depends on its order: the TIFF comes first, while the other drivers may still be absent.
 */
#include "gdal_drivers.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace std::literals;

TEST(GdalDrivers, TiffsAreToldByTheirFirstBytes) {
  struct Case {
    std::string_view head;
    bool tiff;
  } cases[] = {
      {"II*\0\x08\0\0\0"sv, true}, {"MM\0*\0\0\0\x08"sv, true}, {"II+\0\x08\0\0\0"sv, true},
      {"MM\0+"sv, true},           {"II*"sv, false},            {"MM*\0"sv, false},
      {"ncols 3\n"sv, false},      {"\x89PNG\r\n"sv, false},    {""sv, false},
  };
  // The heads are string views with their length, since a plain C string would end at the first
  // zero byte.
  for (const Case& c : cases) EXPECT_EQ(begins_as_tiff(c.head), c.tiff) << c.head;
}

std::string file_of(const std::string& name, std::string_view bytes) {
  const std::string path = "/tmp/gdal_drivers_test." + std::to_string(::getpid()) + "." + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A TIFF has the GeoTIFF driver registered for it; any other file has them
// all, the GeoTIFF driver among them, after which nothing is left to do.
TEST(GdalDrivers, ATiffGetsTheGeoTiffDriverAndAnyOtherFileThemAll) {
  const std::string tiff = file_of("t.tif", "II*\0\x08\0\0\0"sv);
  const std::string grid = file_of("g.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n5\n"sv);
  const bool some_left = register_drivers_for(tiff);
  EXPECT_NE(GDALGetDriverByName("GTiff"), nullptr);
  // In a process where every driver is registered already, as when the test is repeated, the call
  // returns false and AAIGrid is rightly there.
  if (some_left) {
    EXPECT_EQ(GDALGetDriverByName("AAIGrid"), nullptr);
  }
  EXPECT_FALSE(register_drivers_for(grid));
  EXPECT_NE(GDALGetDriverByName("AAIGrid"), nullptr);
  EXPECT_NE(GDALGetDriverByName("GTiff"), nullptr);
  // The same TIFF now returns false, because no driver is left to register.
  EXPECT_FALSE(register_drivers_for(tiff));
  std::remove(tiff.c_str());
  std::remove(grid.c_str());
}

}  // namespace

/*
 * Checks the pairing of metadata entries, the count of dimensions and the choice of a grid on
 * strings written by hand, with no raster file opened.
 */
#include "subdatasets.h"

#include <gtest/gtest.h>

namespace {

TEST(Subdatasets, NamesAndDescriptionsArePairedByNumber) {
  // Entry 2's description comes before its name and before entry 1, entry 3 has no name and OTHER
  // lacks the prefix, so entries 1 and 2 are left, in that order.
  const char* metadata[] = {
      "SUBDATASET_2_DESC=[4x5] b (32-bit floating-point)",
      "SUBDATASET_1_NAME=NETCDF:\"f.nc\":a",
      "SUBDATASET_2_NAME=NETCDF:\"f.nc\":b",
      "SUBDATASET_1_DESC=[3x4x5] a (32-bit floating-point)",
      "SUBDATASET_3_DESC=[2x2] no name",
      "OTHER=1",
      nullptr,
  };
  const std::vector<Subdataset> list = subdatasets_in(metadata);
  // Ends the test on a wrong size, since the lines below index both entries.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "NETCDF:\"f.nc\":a");
  EXPECT_EQ(list[0].description, "[3x4x5] a (32-bit floating-point)");
  EXPECT_EQ(list[1].name, "NETCDF:\"f.nc\":b");
  EXPECT_TRUE(subdatasets_in(nullptr).empty());
}

TEST(Subdatasets, DimensionsAreReadFromTheDescription) {
  EXPECT_EQ(described_dimensions("[180x360] sst (32-bit floating-point)"), 2);
  EXPECT_EQ(described_dimensions("[12x180x360] sst"), 3);
  EXPECT_EQ(described_dimensions("[7] line"), 1);
  EXPECT_EQ(described_dimensions("[x3] odd"), std::nullopt);
  EXPECT_EQ(described_dimensions("[3x4"), std::nullopt);
  EXPECT_EQ(described_dimensions("sst"), std::nullopt);
}

TEST(Subdatasets, TheFirstOfTwoDimensionsIsShownElseTheFirst) {
  std::vector<Subdataset> list = {{"a", "[3x4x5] a"}, {"b", "[4x5] b"}, {"c", "[6x7] c"}};
  EXPECT_EQ(subdataset_to_show(list), 1u);
  // Leaves the three-dimensional "a" alone, to reach the fallback.
  list.erase(list.begin() + 1, list.end());
  EXPECT_EQ(subdataset_to_show(list), 0u);
  EXPECT_EQ(subdataset_to_show({}), std::nullopt);
}

}  // namespace

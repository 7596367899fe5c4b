// Choosing the grid to show from a file that holds several (a netCDF or
// HDF5 file of many variables), which GDAL lists as subdatasets: a name to
// open each by, and a description that begins with its dimensions, as
// "[180x360] sst (32-bit floating-point)".
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Subdataset {
  std::string name;         // what GDALOpenEx opens it by
  std::string description;  // what GDAL says of it
};

// The subdatasets in the metadata list of GDAL's "SUBDATASETS" domain
// ("SUBDATASET_1_NAME=...", "SUBDATASET_1_DESC=...", ...; nullptr for
// none), in their order; one without a name is left out.
std::vector<Subdataset> subdatasets_in(const char* const* metadata);

// The number of dimensions that a description's leading "[AxBxC]" gives,
// or nullopt where it gives none.
std::optional<int> described_dimensions(const std::string& description);

// The index of the one to show: the first of two dimensions, a grid as it
// stands; where none has two, the first, whose further dimension GDAL reads
// as bands. nullopt where the list is empty.
std::optional<size_t> subdataset_to_show(const std::vector<Subdataset>& subdatasets);

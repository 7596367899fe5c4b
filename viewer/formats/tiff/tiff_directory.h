// A TIFF's first directory, read by libtiff, where it tells a band of
// floats kept as plain strips (tiff_layout.h); libtiff's complaints about
// the file are taken as word to leave it to GDAL, which reads it through
// the same library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/formats/gdal/strip_runs.h"

struct PlainTiff {
  StripLayout layout;  // with the offset of every strip
  std::optional<std::string> nodata_text;  // of its GDAL_NODATA tag, where it has one
};

// The band of the TIFF that `fd` reads, `file_bytes` long, where it is a
// band of floats in plain strips, and libtiff reads its directory without
// an error or a warning (an unknown tag, a value it mends, a damaged
// directory), and its first strip's first row and its last strip's first
// row as their bytes are in the file. nullopt for anything else.
std::optional<PlainTiff> read_plain_tiff(int fd, uint64_t file_bytes);

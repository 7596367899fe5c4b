// Whether a TIFF's image is a band of floats kept as plain strips, read
// exactly by pread alone, from what its first directory says. Kept apart
// from libtiff, which reads the directory, so that the rules are plain to
// test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/formats/gdal/strip_runs.h"

// The most rows or columns of a grid, and so of an image this reader takes.
inline constexpr uint32_t kLargestTiffSide = 32767;

// What a TIFF's first directory says of its image, as libtiff reads it; a
// tag the directory does not hold is nullopt.
struct TiffImage {
  uint32_t width = 0;
  uint32_t length = 0;
  std::optional<uint16_t> samples;        // per pixel
  std::optional<uint16_t> bits;           // per sample
  std::optional<uint16_t> sample_format;  // 3: IEEE floating point
  std::optional<uint16_t> compression;    // 1: none
  std::optional<uint16_t> photometric;    // 1: black is zero
  std::optional<uint16_t> fill_order;     // 1: the high bit first
  std::optional<uint16_t> orientation;    // 1: the first row at the top, left to right
  std::optional<uint16_t> predictor;      // 1: none
  std::optional<uint32_t> subfile_type;   // 0: the image itself, no reduced or mask one
  std::optional<uint32_t> rows_per_strip;
  uint16_t extra_samples = 0;  // the count of them
  bool tiled = false;
  bool in_host_order = true;   // its values' bytes in the order this machine keeps them
  bool has_sub_images = false; // a SubIFDs tag
  bool last_directory = true;  // no directory after it
  std::vector<uint64_t> offsets;  // of each strip, in the file
  std::vector<uint64_t> sizes;    // of each strip, in bytes
};

// The image's band as plain strips, with the offset of every strip, where
// reading its strips' bytes, each value's turned to the host's order where
// the file keeps them in the other, gives its values exactly as libtiff,
// and so GDAL, reads them: a file of one image (no overviews, masks or
// pages after it) of one sample of 32-bit floats a pixel, uncompressed,
// with no predictor, in the plain bit order, black as zero, its first row at the top, of 1 to 32767 rows and columns, in strips
// of whole rows each of the size those rows take (the last strip may be
// short, or kept whole), every one written and within the file of
// `file_bytes` bytes. nullopt for anything else, which GDAL reads.
std::optional<StripLayout> plain_float_strips(const TiffImage& image, uint64_t file_bytes);

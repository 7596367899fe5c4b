#include "tiff_layout.h"

#include <algorithm>

namespace {

// Whether the tag is as the plain image has it, or absent where its
// absence means the same.
bool is(const std::optional<uint16_t>& tag, uint16_t plain, bool may_be_absent) {
  return tag ? *tag == plain : may_be_absent;
}

}  // namespace

std::optional<StripLayout> plain_float_strips(const TiffImage& image, uint64_t file_bytes) {
  // The sample's format and size have no default that means floats.
  if (image.tiled || image.has_sub_images || !image.last_directory ||
      !is(image.samples, 1, true) || !is(image.bits, 32, false) ||
      !is(image.sample_format, 3, false) || !is(image.compression, 1, true) ||
      !is(image.photometric, 1, false) || !is(image.fill_order, 1, true) ||
      !is(image.orientation, 1, true) || !is(image.predictor, 1, true) ||
      image.extra_samples != 0 || (image.subfile_type && *image.subfile_type != 0) ||
      !image.rows_per_strip || *image.rows_per_strip == 0)
    return std::nullopt;
  if (image.width < 1 || image.width > kLargestTiffSide || image.length < 1 ||
      image.length > kLargestTiffSide)
    return std::nullopt;
  StripLayout layout;
  layout.rows = static_cast<int>(image.length);
  layout.columns = static_cast<int>(image.width);
  // A strip of more rows than the image holds the image's rows.
  layout.strip_rows = static_cast<int>(std::min(*image.rows_per_strip, image.length));
  layout.value_bytes = 4;
  layout.file_bytes = file_bytes;
  const size_t strips = static_cast<size_t>((layout.rows + layout.strip_rows - 1) / layout.strip_rows);
  if (image.offsets.size() != strips || image.sizes.size() != strips)
    return std::nullopt;
  for (size_t strip = 0; strip < strips; ++strip)
    if (!strip_holds_rows(layout, static_cast<int>(strip), image.offsets[strip], image.sizes[strip]))
      return std::nullopt;
  layout.offsets = image.offsets;
  layout.swapped = !image.in_host_order;
  return layout;
}

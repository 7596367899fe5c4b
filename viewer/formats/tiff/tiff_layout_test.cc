/*
 * Checks, with directories made up in memory, which images plain_float_strips takes and what
 * layout it gives for them; no file is opened and libtiff is not called. Each test starts from the
 * one image that plain() builds, which is accepted as it stands, and alters a field or a few
 * before passing it on with a file size. A refusal therefore comes from the alteration alone. The
 * last test also hands the layout to strip_runs, to see that a row is found at the right bytes.
 */
#include "tiff_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// 10 rows of 3 floats (12 bytes a row) in strips of 4 rows, the last of
// two, in a file of 1000 bytes.
TiffImage plain() {
  // The fill order, orientation, predictor and subfile type stay unset, so the accepted image also
  // shows that these four may be absent.
  TiffImage image;
  image.width = 3;
  image.length = 10;
  image.samples = 1;
  image.bits = 32;
  image.sample_format = 3;
  image.compression = 1;
  image.photometric = 1;
  image.rows_per_strip = 4;
  // (10 + 4 - 1) / 4 gives 3 strips, so both lists need three entries. The first two strips touch
  // (100 + 48 = 148) and the third lies apart, so offsets worked out from the first alone would be
  // wrong.
  image.offsets = {100, 148, 600};
  image.sizes = {48, 48, 24};
  return image;
}

TEST(PlainFloatStrips, APlainBandGivesItsShapeAndEveryStripsOffset) {
  const std::optional<StripLayout> layout = plain_float_strips(plain(), 1000);
  // Stops the test here on a refusal, as the lines below dereference the optional.
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->rows, 10);
  EXPECT_EQ(layout->columns, 3);
  EXPECT_EQ(layout->strip_rows, 4);
  EXPECT_EQ(layout->value_bytes, 4);
  EXPECT_EQ(layout->file_bytes, 1000u);
  // plain_float_strips leaves this field as StripLayout starts it; offsets begins with the image's
  // first strip.
  EXPECT_EQ(layout->first_strip, 0);
  EXPECT_EQ(layout->offsets, (std::vector<uint64_t>{100, 148, 600}));
  EXPECT_FALSE(layout->swapped);
}

// Values in the other byte order are read and turned round.
TEST(PlainFloatStrips, ValuesInTheOtherByteOrderAreTurnedRound) {
  TiffImage image = plain();
  image.in_host_order = false;
  const std::optional<StripLayout> layout = plain_float_strips(image, 1000);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->swapped);
}

// The tags whose absence means the plain image's value, as libtiff and
// GDAL take it, and those that must be there.
TEST(PlainFloatStrips, EachTagAsThePlainImageHasItOrAbsentWhereThatMeansTheSame) {
  const struct {
    const char* what;
    std::function<void(TiffImage&)> change;
    bool plain;
  } cases[] = {
      {"samples absent", [](TiffImage& i) { i.samples.reset(); }, true},
      {"compression absent", [](TiffImage& i) { i.compression.reset(); }, true},
      {"fill order high bit first", [](TiffImage& i) { i.fill_order = 1; }, true},
      {"orientation top left", [](TiffImage& i) { i.orientation = 1; }, true},
      {"predictor none", [](TiffImage& i) { i.predictor = 1; }, true},
      {"subfile type of the image", [](TiffImage& i) { i.subfile_type = 0; }, true},
      {"two samples", [](TiffImage& i) { i.samples = 2; }, false},
      {"64 bits", [](TiffImage& i) { i.bits = 64; }, false},
      {"bits absent", [](TiffImage& i) { i.bits.reset(); }, false},
      {"signed integers", [](TiffImage& i) { i.sample_format = 2; }, false},
      {"sample format absent (unsigned)", [](TiffImage& i) { i.sample_format.reset(); }, false},
      {"deflate", [](TiffImage& i) { i.compression = 8; }, false},
      {"white is zero", [](TiffImage& i) { i.photometric = 0; }, false},
      {"photometric absent", [](TiffImage& i) { i.photometric.reset(); }, false},
      {"fill order low bit first", [](TiffImage& i) { i.fill_order = 2; }, false},
      {"orientation bottom left", [](TiffImage& i) { i.orientation = 4; }, false},
      {"floating point predictor", [](TiffImage& i) { i.predictor = 3; }, false},
      {"a reduced image", [](TiffImage& i) { i.subfile_type = 1; }, false},
      {"a mask", [](TiffImage& i) { i.subfile_type = 4; }, false},
      {"an extra sample", [](TiffImage& i) { i.extra_samples = 1; }, false},
      {"tiles", [](TiffImage& i) { i.tiled = true; }, false},
      {"sub-images", [](TiffImage& i) { i.has_sub_images = true; }, false},
      {"a directory after it", [](TiffImage& i) { i.last_directory = false; }, false},
      {"rows per strip absent", [](TiffImage& i) { i.rows_per_strip.reset(); }, false},
      {"no rows per strip", [](TiffImage& i) { i.rows_per_strip = 0; }, false},
  };
  for (const auto& c : cases) {
    // A fresh image for each case keeps one case's change out of the next.
    TiffImage image = plain();
    c.change(image);
    EXPECT_EQ(plain_float_strips(image, 1000).has_value(), c.plain) << c.what;
  }
}

// The strip cases turn on sums: strips 0 and 1 need 4 * 12 = 48 bytes, so 40 is short; the last
// needs 24, so 48 is accepted, but at 990 it would end at 1014, past the 1000 bytes. A list one
// longer or shorter than 3 is refused before any strip is looked at.
TEST(PlainFloatStrips, TheShapeAndTheStripsMustFitTheReader) {
  const struct {
    const char* what;
    std::function<void(TiffImage&)> change;
    bool plain;
  } cases[] = {
      {"the last strip kept whole", [](TiffImage& i) { i.sizes[2] = 48; }, true},
      {"a strip never written", [](TiffImage& i) { i.offsets[1] = 0; }, false},
      {"a strip short of its rows", [](TiffImage& i) { i.sizes[1] = 40; }, false},
      {"the last strip beyond the file", [](TiffImage& i) { i.offsets[2] = 990; }, false},
      {"a strip too few", [](TiffImage& i) { i.offsets.pop_back(); i.sizes.pop_back(); }, false},
      {"a strip too many", [](TiffImage& i) { i.offsets.push_back(700); i.sizes.push_back(48); }, false},
      {"no columns", [](TiffImage& i) { i.width = 0; }, false},
      {"no rows", [](TiffImage& i) { i.length = 0; }, false},
      {"32768 columns", [](TiffImage& i) { i.width = 32768; }, false},
      {"32768 rows", [](TiffImage& i) { i.length = 32768; }, false},
  };
  for (const auto& c : cases) {
    TiffImage image = plain();
    c.change(image);
    EXPECT_EQ(plain_float_strips(image, 1000).has_value(), c.plain) << c.what;
  }
}

// A strip of more rows than the image is the whole image, as libtiff and
// GDAL take it.
TEST(PlainFloatStrips, OneStripOfMoreRowsThanTheImageHoldsItWhole) {
  TiffImage image = plain();
  // The largest 32-bit count would not fit the layout's int, so it is cut to the image's 10 rows
  // before the cast.
  image.rows_per_strip = 4294967295u;
  image.offsets = {8};
  image.sizes = {120};
  // The strip ends exactly at the file's end, 8 + 10 * 12 = 128, which is still within it.
  const std::optional<StripLayout> layout = plain_float_strips(image, 128);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->strip_rows, 10);
  // Row 9, the last, starts 9 * 12 = 108 bytes into the strip and takes 12.
  EXPECT_EQ(strip_runs(*layout, 9, 1), (std::vector<ByteRun>{{8 + 108, 0, 12}}));
}

}  // namespace

/*
 * Checks error_text from three sides: the fixed wording of each code, which of the two names a
 * text takes, and the fallback for codes without a text. The device and font names passed in
 * differ, so a text that picked the wrong one would fail.
 */
#include "error_text.h"

#include <gtest/gtest.h>

#include "graph_codes.h"

namespace {

TEST(ErrorText, EveryCodeOfTheTable) {
  struct Case {
    int16_t code;
    const char* text;
  };
  // The codes are plain numbers rather than the kGr names, so renumbering the enum fails here too.
  // -15 is left out because it has no text; it is tested with the unknown codes below.
  const Case cases[] = {
      {0, "No error"},
      {-1, "(GFX) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found ()"},
      {-4, "Invalid device driver file ()"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-8, "Font file not found ()"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-13, "Invalid font file ()"},
      {-14, "Invalid font number"},
      {-16, "Invalid Printer Initialize"},
      {-17, "Printer Module Not Linked"},
      {-18, "Invalid File Version Number"},
  };
  // The comparison is by content, since error_text returns a std::string; the code is printed to
  // tell which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(error_text(c.code, "", ""), c.text) << c.code;
}

TEST(ErrorText, DeviceCodesNameTheDeviceAndFontCodesTheFont) {
  EXPECT_EQ(error_text(kGrDeviceNotFound, "plotter", "LITT.CHR"),
            "Device driver file not found (plotter)");
  EXPECT_EQ(error_text(kGrInvalidDevice, "png:", "LITT.CHR"), "Invalid device driver file (png:)");
  EXPECT_EQ(error_text(kGrFontNotFound, "plotter", "LITT.CHR"), "Font file not found (LITT.CHR)");
  EXPECT_EQ(error_text(kGrInvalidFont, "plotter", "LITT.CHR"), "Invalid font file (LITT.CHR)");
  // The other codes take neither name.
  EXPECT_EQ(error_text(kGrNotDetected, "plotter", "LITT.CHR"), "Graphics hardware not detected");
  EXPECT_EQ(error_text(kGrError, "plotter", "LITT.CHR"), "Graphics error");
}

TEST(ErrorText, UnknownCodesGiveTheCodeUnsigned) {
  struct Case {
    int16_t code;
    const char* text;
  };
  // Negative codes gain 65536, so -19 reads 65517 and the lowest, -32768, reads 32768; positive
  // ones up to 32767 stay as they are.
  const Case cases[] = {
      {-15, "Graphics error (65521)"},  {1, "Graphics error (1)"},
      {5, "Graphics error (5)"},        {-19, "Graphics error (65517)"},
      {-32768, "Graphics error (32768)"}, {32767, "Graphics error (32767)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_text(c.code, "plotter", "LITT.CHR"), c.text) << c.code;
}

}  // namespace

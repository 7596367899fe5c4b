// What the program, the operations and the devices all speak of: the codes
// that graphresult() reports, and the largest screen there is.
#pragma once

#include <cstdint>

// grapherrormsg() names each.
enum : int16_t {
  kGrOk = 0,
  kGrNotInstalled = -1,
  kGrNotDetected = -2,
  kGrDeviceNotFound = -3,
  kGrInvalidDevice = -4,
  kGrNoLoadMemory = -5,
  kGrNoScanMemory = -6,
  kGrNoFloodMemory = -7,
  kGrFontNotFound = -8,
  kGrNoFontMemory = -9,
  kGrInvalidMode = -10,
  kGrError = -11,
  kGrIoError = -12,
  kGrInvalidFont = -13,
  kGrInvalidFontNumber = -14,
  kGrInvalidPrinterInit = -16,
  kGrPrinterNotLinked = -17,
  kGrInvalidVersion = -18,
};

// The largest screen a device opens is this many pixels each way.
constexpr int kLargestScreenSide = 8192;

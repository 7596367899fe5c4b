/*
 * Builds the text for a graphics error code in two steps: a switch gives the fixed part, and
 * error_text then adds the device or font name where the code calls for one.
 */
#include "error_text.h"

#include "graph_codes.h"

namespace {

// The fixed part of each code's text, or nullptr for a code without one.
const char* fixed_text(int16_t code) {
  switch (code) {
    case kGrOk: return "No error";
    case kGrNotInstalled: return "(GFX) graphics not installed";
    case kGrNotDetected: return "Graphics hardware not detected";
    // The bracket is left open here and in the three other texts like it; error_text adds the name
    // and closes it, so a new text of this kind needs a branch there too.
    case kGrDeviceNotFound: return "Device driver file not found (";
    case kGrInvalidDevice: return "Invalid device driver file (";
    case kGrNoLoadMemory: return "Not enough memory to load driver";
    case kGrNoScanMemory: return "Out of memory in scan fill";
    case kGrNoFloodMemory: return "Out of memory in flood fill";
    case kGrFontNotFound: return "Font file not found (";
    case kGrNoFontMemory: return "Not enough memory to load font";
    case kGrInvalidMode: return "Invalid graphics mode for selected driver";
    case kGrError: return "Graphics error";
    case kGrIoError: return "Graphics I/O error";
    case kGrInvalidFont: return "Invalid font file (";
    case kGrInvalidFontNumber: return "Invalid font number";
    case kGrInvalidPrinterInit: return "Invalid Printer Initialize";
    case kGrPrinterNotLinked: return "Printer Module Not Linked";
    case kGrInvalidVersion: return "Invalid File Version Number";
    default: return nullptr;
  }
}

}  // namespace

std::string error_text(int16_t code, std::string_view device, std::string_view font) {
  const char* fixed = fixed_text(code);
  // A code without a text is shown unsigned: -15 becomes 65536 - 15, giving "Graphics error
  // (65521)". kGrError has its own text and so carries no number.
  if (!fixed)
    return "Graphics error (" + std::to_string(static_cast<uint16_t>(code)) + ")";
  std::string text = fixed;
  // An empty name still gets its closing bracket, giving "()".
  if (code == kGrDeviceNotFound || code == kGrInvalidDevice)
    text.append(device).append(")");
  else if (code == kGrFontNotFound || code == kGrInvalidFont)
    text.append(font).append(")");
  return text;
}

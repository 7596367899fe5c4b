/*
 * Passes each drawing call to one record through keep(), which skips every later step once one has
 * run out of memory; encode() then refuses, or has the subclass draw the file from that record.
 */
#include "recording_device.h"

void RecordingDevice::cleared(const Viewport& viewport, uint8_t back_colour) {
  keep([&] { record_.clear(viewport, back_colour); });
}

void RecordingDevice::filled(const Viewport& viewport, size_t n, const int16_t* points,
                             const FillStyle& style, uint8_t outline_colour) {
  keep([&] { record_.fill(viewport, n, points, style, outline_colour); });
}

void RecordingDevice::filled_exact(const Viewport& viewport, size_t n, const int16_t* points,
                                   const double* exact, const FillStyle& style,
                                   uint8_t outline_colour) {
  // Without smooth_ the record gets null here, and so only the whole-pixel points.
  keep([&] { record_.fill(viewport, n, points, style, outline_colour, smooth_ ? exact : nullptr); });
}

const int16_t* RecordingDevice::filled_many(const Viewport& viewport, size_t count, size_t n,
                                            const LayOut& lay_out, const FillStyle& style,
                                            uint8_t outline_colour) {
  // Stays null if memory runs out in this step or ran out in an earlier one.
  const int16_t* kept = nullptr;
  keep([&] { kept = record_.fill_many(viewport, count, n, lay_out, style, outline_colour); });
  return kept;
}

bool RecordingDevice::encode(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) {
  // The flag is never reset, so one lost step fails the whole file rather than leaving a gap in
  // it.
  if (out_of_memory_) {
    *err = "out of memory";
    return false;
  }
  return draw_file(screen, bytes, err);
}

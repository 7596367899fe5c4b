// What the svg and pdf devices share: every operation kept, in order, until
// the graphics close, when the file is drawn from them anew.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "drawing_record.h"
#include "graphics/devices/shared/file_device.h"

class RecordingDevice : public FileDevice {
 public:
  RecordingDevice(const DeviceSetup& setup, std::unique_ptr<ReplacedFile> file)
      : FileDevice(setup.argument, std::move(file)),
        title_(setup.title),
        lines_(setup.lines),
        smooth_(setup.smooth) {}

  void cleared(const Viewport& viewport, uint8_t back_colour) override;
  void filled(const Viewport& viewport, size_t n, const int16_t* points, const FillStyle& style,
              uint8_t outline_colour) override;
  // Every polygon is kept as it comes, in order, so each is told of its own.
  bool keeps_polygons() const override { return true; }
  void filled_exact(const Viewport& viewport, size_t n, const int16_t* points,
                    const double* exact, const FillStyle& style, uint8_t outline_colour) override;
  // Rows laid out on every core straight into the record.
  const int16_t* filled_many(const Viewport& viewport, size_t count, size_t n, const LayOut& lay_out,
                             const FillStyle& style, uint8_t outline_colour) override;

 protected:
  // The file's bytes for the operations kept; on failure false with the
  // reason in *err.
  virtual bool draw_file(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) = 0;

  const DrawingRecord& record() const { return record_; }
  const std::string& title() const { return title_; }
  bool lines() const { return lines_; }

 private:
  // A step that does not fit in memory leaves a picture that can not be
  // complete, which the close reports.
  template <typename Step>
  void keep(Step step) {
    if (out_of_memory_)
      return;
    try {
      step();
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
    }
  }

  bool encode(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) override;

  const std::string title_;
  const bool lines_;
  const bool smooth_;  // the exact points kept and drawn
  DrawingRecord record_;
  bool out_of_memory_ = false;
};

// The device of type T (a RecordingDevice made from the setup and the
// file), its PATH, the setup's argument, made ready at once.
template <typename T>
std::unique_ptr<Device> start_recording_device(const DeviceSetup& setup, int16_t* code,
                                               std::string* err) {
  std::unique_ptr<ReplacedFile> file = open_device_file(setup.argument, code, err);
  if (!file)
    return nullptr;
  return std::make_unique<T>(setup, std::move(file));
}

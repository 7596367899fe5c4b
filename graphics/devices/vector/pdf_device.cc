// The pdf device: the drawing painted by cairo onto its PDF surface.
#include <cairo-pdf.h>
#include <cairo.h>
#include <new>

#include "cairo_canvas.h"
#include "recording_device.h"
#include "vector_device.h"

namespace {

// Where cairo puts the file's bytes as it makes them.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  // An exception must not unwind through cairo's C frames, so running out of memory goes back as a
  // status, which cairo keeps as the surface's error.
  try {
    static_cast<std::vector<uint8_t>*>(closure)->insert(
        static_cast<std::vector<uint8_t>*>(closure)->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// One pixel becomes one PDF point, so a 300 by 280 screen gives a page of 300 by 280 points. The
// surface holds the address of bytes, which must outlive it.
cairo_surface_t* page(std::vector<uint8_t>& bytes, const Screen& screen, const std::string& title) {
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(append, &bytes, screen.width, screen.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "zelto");
  return surface;
}

class PdfDevice : public RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;

 private:
  bool draw_file(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) override {
    cairo_surface_t* surface = page(bytes, screen, title());
    // Cairo hands back an object in an error state rather than null, so a failed creation shows up
    // in the status checks below.
    cairo_t* cr = cairo_create(surface);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    try {
      draw_record(cr, record(), screen.width, screen.height, {lines(), &screen});
    } catch (const std::bad_alloc&) {
      status = CAIRO_STATUS_NO_MEMORY;
    }
    if (status == CAIRO_STATUS_SUCCESS)
      status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the file through append, so the surface's status is read only
    // afterwards and before the surface is destroyed.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
      status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      *err = cairo_status_to_string(status);
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Device> start_pdf_device(const DeviceSetup& setup, int16_t* code, std::string* err) {
  return start_recording_device<PdfDevice>(setup, code, err);
}

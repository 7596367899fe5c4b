/*
 * Records a picture's clears and fills as they are drawn, then turns the whole record into the
 * bytes of an SVG or PDF file in one go. The two start functions differ only in the format they
 * pass on, and give no device when the output file can not be opened. Drawing calls reach the
 * record through keep, which notes a shortage of memory rather than throwing. That note is the
 * first thing encode looks at, before it chooses between the SVG text and the cairo page.
 */
#include "vector_device.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <new>

#include "drawing_record.h"
#include "graphics/devices/shared/file_device.h"
#include "svg_canvas.h"
#include "vector_draw.h"

namespace {

enum class Format { kSvg, kPdf };

// Where cairo puts the file's bytes as it makes them.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  // An exception must not pass through cairo's C frames, so a shortage becomes a status, which
  // cairo keeps as the surface's error until encode reads it.
  try {
    static_cast<std::vector<uint8_t>*>(closure)->insert(
        static_cast<std::vector<uint8_t>*>(closure)->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* page(std::vector<uint8_t>& bytes, const Screen& screen, const std::string& title) {
  // The surface holds the address of bytes and may append to it until it is finished, so the
  // vector has to outlive the surface.
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(append, &bytes, screen.width, screen.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "zelto");
  return surface;
}

class VectorDevice : public FileDevice {
 public:
  VectorDevice(Format format, std::string title, bool lines, bool smooth, std::string path,
               std::unique_ptr<ReplacedFile> file)
      : FileDevice(std::move(path), std::move(file)),
        format_(format),
        title_(std::move(title)),
        lines_(lines),
        smooth_(smooth) {}

  void cleared(const Viewport& viewport, uint8_t back_colour) override {
    keep([&] { record_.clear(viewport, back_colour); });
  }
  void filled(const Viewport& viewport, size_t n, const int16_t* points, const FillStyle& style,
              uint8_t outline_colour) override {
    keep([&] { record_.fill(viewport, n, points, style, outline_colour); });
  }
  bool keeps_polygons() const override { return true; }
  void filled_exact(const Viewport& viewport, size_t n, const int16_t* points,
                    const double* exact, const FillStyle& style, uint8_t outline_colour) override {
    keep([&] {
      // Without smooth_ the exact points are dropped here, and the record gets the int16_t points
      // with a null beside them.
      record_.fill(viewport, n, points, style, outline_colour, smooth_ ? exact : nullptr);
    });
  }

 private:
  // A step that does not fit in memory leaves a picture that can not be
  // complete, which the close reports.
  template <typename Step>
  void keep(Step step) {
    // The flag is never reset: after one lost step all later ones are dropped too, even a clear
    // that would cover the whole screen.
    if (out_of_memory_)
      return;
    try {
      step();
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
    }
  }

  bool encode(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) override {
    if (out_of_memory_) {
      *err = "out of memory";
      return false;
    }
    if (format_ == Format::kSvg)
      return encode_svg(screen, bytes, err);
    cairo_surface_t* surface = page(bytes, screen, title_);
    cairo_t* cr = cairo_create(surface);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    // Caught here rather than let out, so that the context and the surface are still released
    // below.
    try {
      draw_record(cr, record_, screen.width, screen.height, {lines_});
    } catch (const std::bad_alloc&) {
      status = CAIRO_STATUS_NO_MEMORY;
    }
    // The first failure is the one reported: a later status is asked for only while there is none,
    // and the context's must be read before it is destroyed.
    if (status == CAIRO_STATUS_SUCCESS)
      status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing makes cairo write what is left of the PDF through append, so a shortage may first
    // show here; hence the surface's status is read after this and before the destroy.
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

  // Written directly, the paths in their shortest form: cairo's SVG surface
  // prints every coordinate in full, absolute, and takes most of the run
  // doing it.
  bool encode_svg(const Screen& screen, std::vector<uint8_t>& bytes, std::string* err) {
    try {
      std::string text;
      SvgCanvas canvas(text, screen.width, screen.height);
      // Only the lines option is set; the screen option stays null, so the outline mask is worked
      // out from the record.
      draw_record(canvas, record_, screen.width, screen.height, {lines_});
      canvas.finish();
      // The text and its copy exist together for a moment, about twice the file's size, and a
      // shortage at this point is caught as well.
      bytes.assign(text.begin(), text.end());
    } catch (const std::bad_alloc&) {
      *err = "out of memory";
      return false;
    }
    return true;
  }

  const Format format_;
  const std::string title_;
  const bool lines_;
  const bool smooth_;  // the exact points kept and drawn
  DrawingRecord record_;
  bool out_of_memory_ = false;
};

std::unique_ptr<Device> start(Format format, const DeviceSetup& setup, int16_t* code,
                              std::string* err) {
  std::unique_ptr<ReplacedFile> file = open_device_file(setup.argument, code, err);
  if (!file)
    return nullptr;
  return std::make_unique<VectorDevice>(format, setup.title, setup.lines, setup.smooth,
                                        setup.argument, std::move(file));
}

}  // namespace

std::unique_ptr<Device> start_svg_device(const DeviceSetup& setup, int16_t* code, std::string* err) {
  return start(Format::kSvg, setup, code, err);
}

std::unique_ptr<Device> start_pdf_device(const DeviceSetup& setup, int16_t* code, std::string* err) {
  return start(Format::kPdf, setup, code, err);
}

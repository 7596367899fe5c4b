#include "svg_canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "base/cores.h"
#include "base/parts.h"
#include "path_text.h"
#include "vector_draw.h"

namespace {

constexpr int64_t kCentre = 50;  // half a pixel, in hundredths

// A stroke's point in hundredths of the page, to the nearest tenth of a
// pixel: a line one pixel wide moved by a twentieth at most covers the
// same pixels, and the cuts along sloping edges take a digit less.
int64_t stroke_point(float v) { return 10 * std::llround(double{v} * 10.0) + kCentre; }

void append_int(std::string& out, int64_t v) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  out.append(text, end);
}

// x, y, width and height of the pixels of v.
void append_rect(std::string& out, const Viewport& v) {
  out += "x=\"";
  append_int(out, v.left);
  out += "\" y=\"";
  append_int(out, v.top);
  out += "\" width=\"";
  append_int(out, std::max(0, v.right - v.left + 1));
  out += "\" height=\"";
  append_int(out, std::max(0, v.bottom - v.top + 1));
  out += '"';
}

// Points a part of the text takes on, at the least, before it is worth a
// thread of its own.
constexpr size_t kPointsAPart = size_t{1} << 14;

// The text of items 0 to count - 1 (of `points` points in all), appended
// to `out` in their order: write(first, end, text) appends the text of
// items first to end - 1 to `text`. In parts on several threads for many
// points, each part's text its own, so that it is the same however many.
template <typename Write>
void write_in_parts(std::string& out, size_t count, size_t points, const Write& write) {
  const size_t parts =
      std::min({static_cast<size_t>(usable_cores()), std::max<size_t>(1, points / kPointsAPart), count});
  if (parts <= 1) {
    write(0, count, out);
    return;
  }
  std::vector<std::string> texts(parts);
  std::vector<char> short_of_memory(parts, 0);  // one byte a part, written by its thread alone
  run_in_parts(static_cast<unsigned>(parts), [&](unsigned part) {
    try {
      write(count * part / parts, count * (part + 1) / parts, texts[part]);
    } catch (const std::bad_alloc&) {
      short_of_memory[part] = 1;
    }
  });
  if (std::find(short_of_memory.begin(), short_of_memory.end(), 1) != short_of_memory.end())
    throw std::bad_alloc();
  size_t size = out.size();
  for (const std::string& text : texts) size += text.size();
  out.reserve(size);
  for (const std::string& text : texts) out += text;
}

// The area's loops as one path, filled by the even-odd rule, appended to
// `out`.
void area_path(std::string& out, uint8_t colour, const Polylines& loops) {
  if (loops.size() == 0)
    return;
  out += "<path style=\"fill-rule:evenodd;fill:" + svg_colour(colour) + ";stroke:none;\" d=\"";
  // A loop is written as it would be after the one before it, which is
  // known by its first point alone: the loops go out in parts.
  const auto written = [&](size_t loop) { return loops.ends[loop] - loops.begin_of(loop) >= 2; };
  write_in_parts(out, loops.size(), loops.points(), [&](size_t first, size_t end, std::string& text) {
    PathText path(text);
    for (size_t before = first; before-- > 0;)
      if (written(before)) {
        const size_t from = loops.begin_of(before);
        path.after_closed(hundredths(loops.xy[2 * from]), hundredths(loops.xy[2 * from + 1]));
        break;
      }
    for (size_t loop = first; loop < end; ++loop) {
      if (!written(loop))
        continue;
      const size_t from = loops.begin_of(loop), to = loops.ends[loop];
      path.move_to(hundredths(loops.xy[2 * from]), hundredths(loops.xy[2 * from + 1]));
      for (size_t i = from + 1; i + 1 < to; ++i)
        path.line_to(hundredths(loops.xy[2 * i]), hundredths(loops.xy[2 * i + 1]));
      path.close();
    }
  });
  out += "\"/>\n";
}

}  // namespace

std::string svg_colour(uint8_t number) {
  const uint32_t rgb = kPalette[number & 15];
  std::string out = "rgb(";
  for (int shift : {16, 8, 0}) {
    char text[32];
    const double percent = (rgb >> shift & 0xFF) * 100.0 / 255.0;
    char* end = std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed, 4).ptr;
    while (end[-1] == '0' && std::find(text, end, '.') != end) --end;
    if (end[-1] == '.') --end;
    out.append(text, end);
    out += shift == 0 ? "%)" : "%,";
  }
  return out;
}

SvgCanvas::SvgCanvas(std::string& out, int width, int height)
    : out_(out), width_(width), height_(height) {
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_int(out_, width);
  out_ += "px\" height=\"";
  append_int(out_, height);
  out_ += "px\" viewBox=\"0 0 ";
  append_int(out_, width);
  out_ += ' ';
  append_int(out_, height);
  out_ += "\" version=\"1.1\">\n";
}

void SvgCanvas::finish() { out_ += "</svg>\n"; }

bool SvgCanvas::open_clip(const Viewport& v) {
  if (holds_page(v, width_, height_))
    return false;
  const int id = ++clips_;
  out_ += "<clipPath id=\"c";
  append_int(out_, id);
  out_ += "\"><rect ";
  append_rect(out_, v);
  out_ += "/></clipPath>\n<g clip-path=\"url(#c";
  append_int(out_, id);
  out_ += ")\">\n";
  return true;
}

int SvgCanvas::pattern(const FillStyle& style) {
  const auto known = std::find(patterns_.begin(), patterns_.end(), style);
  if (known != patterns_.end())
    return static_cast<int>(known - patterns_.begin()) + 1;
  patterns_.push_back(style);
  const int id = static_cast<int>(patterns_.size());
  out_ += "<defs><pattern id=\"p";
  append_int(out_, id);
  out_ += "\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">";
  // Each row's runs of one colour.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8;) {
      const uint8_t colour = style.colour_at(x, y);
      int end = x + 1;
      while (end < 8 && style.colour_at(end, y) == colour) ++end;
      out_ += "<rect ";
      append_rect(out_, {x, y, end - 1, y});
      out_ += " fill=\"" + svg_colour(colour) + "\"/>";
      x = end;
    }
  }
  out_ += "</pattern></defs>\n";
  return id;
}

void SvgCanvas::paint(const Viewport& area, uint8_t colour) {
  const Viewport on_page{std::max(area.left, 0), std::max(area.top, 0),
                         std::min(area.right, width_ - 1), std::min(area.bottom, height_ - 1)};
  if (on_page.left > on_page.right || on_page.top > on_page.bottom)
    return;
  out_ += "<rect ";
  append_rect(out_, on_page);
  out_ += " style=\"fill:" + svg_colour(colour) + ";stroke:none;\"/>\n";
}

void SvgCanvas::fill(const DrawnStep& step, std::span<const int16_t> points,
                     std::span<const float> offsets) {
  if (step.n == 0)
    return;
  const std::optional<uint8_t> solid = solid_fill_colour(step.style);
  std::string source;
  if (solid) {
    source = svg_colour(*solid);
  } else {
    source = "url(#p" + std::to_string(pattern(step.style)) + ")";
  }
  const bool clipped = open_clip(step.viewport);
  out_ += "<path style=\"fill-rule:evenodd;fill:" + source + ";stroke:none;\" d=\"";
  PathText path(out_);
  const int64_t origin[2] = {100 * int64_t{step.viewport.left} + kCentre,
                             100 * int64_t{step.viewport.top} + kCentre};
  const auto at = [&](size_t i) {
    return origin[i % 2] + 100 * int64_t{points[i]} +
           (offsets.empty() ? 0 : hundredths(offsets[i]));
  };
  path.move_to(at(0), at(1));
  for (size_t i = 1; i < step.n; ++i)
    path.line_to(at(2 * i), at(2 * i + 1));
  path.close();
  out_ += "\"/>\n";
  if (clipped)
    out_ += "</g>\n";
}

void SvgCanvas::stroke(const Viewport& clip, uint8_t colour, const Polylines& lines) {
  if (lines.size() == 0)
    return;
  const bool clipped = open_clip(clip);
  // The style once for all the paths of the strokes.
  out_ += "<g style=\"fill:none;stroke-width:1;stroke-linecap:round;stroke-linejoin:round;stroke:" +
          svg_colour(colour) + ";\">\n";
  // Each path ends after the polyline that takes it to kPathPoints points;
  // each is written on its own, from the first of its lines.
  std::vector<size_t> path_starts;
  size_t in_path = 0;
  bool open = false;
  for (size_t line = 0; line < lines.size(); ++line) {
    const size_t from = lines.begin_of(line), to = lines.ends[line];
    if (from == to)
      continue;
    if (!open) {
      path_starts.push_back(line);
      open = true;
    }
    in_path += to - from;
    if (in_path >= kPathPoints) {
      open = false;
      in_path = 0;
    }
  }
  const size_t paths = path_starts.size();
  path_starts.push_back(lines.size());
  write_in_parts(out_, paths, lines.points(), [&](size_t first, size_t end, std::string& text) {
    for (size_t k = first; k < end; ++k) {
      text += "<path d=\"";
      PathText path(text);
      for (size_t line = path_starts[k]; line < path_starts[k + 1]; ++line) {
        const size_t from = lines.begin_of(line), to = lines.ends[line];
        if (from == to)
          continue;
        const float* p = lines.xy.data() + 2 * from;
        path.move_to(stroke_point(p[0]), stroke_point(p[1]));
        for (size_t i = from + 1; i < to; ++i)
          path.line_to(stroke_point(lines.xy[2 * i]), stroke_point(lines.xy[2 * i + 1]));
      }
      text += "\"/>\n";
    }
  });
  out_ += "</g>\n";
  if (clipped)
    out_ += "</g>\n";
}

void SvgCanvas::fill_area(uint8_t colour, const Polylines& loops) {
  if (&loops == area_loops_ && colour == area_colour_) {
    out_ += area_;
    std::string().swap(area_);
    area_loops_ = nullptr;
    return;
  }
  area_path(out_, colour, loops);
}

void SvgCanvas::area_known(uint8_t colour, const Polylines& loops) {
  area_.clear();
  area_loops_ = nullptr;
  area_path(area_, colour, loops);
  area_loops_ = &loops;
  area_colour_ = colour;
}

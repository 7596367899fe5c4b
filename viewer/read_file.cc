// The reader's stage: opens the grid file, has load_grid read, report and
// rescale it (grid_load.h), then prints the hint lines and asks for the scale.
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/cores.h"
#include "base/reason.h"
#include "viewer/formats/csv_source.h"
#include "viewer/formats/gdal/gdal_loader.h"
#include "viewer/formats/grid_format.h"
#include "viewer/formats/npy_source.h"
#include "graphics/graphics.h"
#include "viewer/read/grid_load.h"
#include "viewer/read/raster_load.h"
#include "viewer/read/scale_answer.h"
#include "viewer/read/text_source.h"
#include "reduced_load.h"
#include "reduced_text_load.h"
#include "viewer.h"

std::string filename;
float* ar = nullptr;
int16_t dim1 = 0;
int16_t dim2 = 0;
float scale = 0;
bool gaps = false;
bool store_drawn = false;
long double grid_min = 0;
long double grid_max = 0;

namespace {

void say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

constexpr char kScalePrompt[] = "     Input please the scale [0.1..1.0], [1.0] is recommended-->";

// Asks until the answer can be drawn, and gives its reciprocal. No number, or
// the end of the input, answers 1.0. The answer is read from `fd`; one
// given by --scale is shown after the prompt as if typed, and nothing is read.
float ask_scale(int fd) {
  if (options.scale) {
    std::fputs(kScalePrompt, stdout);
    say(options.scale_text);
    say("\n");
    return *scale_for_answer(*options.scale, kLargestScreenSide - 1);
  }
  TextSource input(fd, TextSource::kPlain);
  for (;;) {
    float answer = 1.0f;
    std::fputs(kScalePrompt, stdout);
    read_real(input, &answer);
    if (std::optional<float> kept = scale_for_answer(answer, kLargestScreenSide - 1))
      return *kept;
    std::fputs(kScaleRefusal, stdout);
    skip_line(input);
  }
}

// The answer for a grid that came on standard input: from the controlling
// terminal, typed there; where there is none, 1, the prompt's line ended so
// that what comes next starts a line of its own.
float ask_scale_elsewhere() {
  if (options.scale)
    return ask_scale(-1);
  const int tty = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) {
    std::fputs(kScalePrompt, stdout);
    say("\n");
    return 1.0f;
  }
  std::fflush(stdout);
  const float kept = ask_scale(tty);
  ::close(tty);
  return kept;
}

[[noreturn]] void cannot_read(const std::string& reason) {
  say("     can not read file  ");
  say(filename);
  say(": ");
  say(reason);
  say("\n");
  std::exit(1);
}

// The reader of a format other than the text grid, opened on `fd`, whose
// first bytes `taken` have been read from it already (from a pipe).
std::unique_ptr<RasterSource> open_raster(GridFormat format, int fd, const std::string& taken) {
  std::string reason;
  std::unique_ptr<RasterSource> source;
  switch (format) {
    case GridFormat::kNpy:
      source = open_npy(filename, fd, taken, options.band.value_or(0), &reason);
      break;
    case GridFormat::kCsv:
      source = open_csv(filename, fd, taken, options.band.value_or(0), &reason);
      break;
    case GridFormat::kGdal:
      // GDAL's drivers open a file by its name, and some the files beside it.
      if (fd == STDIN_FILENO)
        cannot_read("GDAL: a raster is read from a file, not from standard input");
      source = open_gdal_raster(filename, fd, taken, options.band.value_or(0), &reason);
      break;
    case GridFormat::kText:
      break;
  }
  if (!source)
    cannot_read(reason);
  return source;
}

// The format of the file open on fd: as the command line names it, else by
// its first bytes and its name. The first bytes read from a pipe go in
// *taken.
GridFormat format_of(int fd, std::string* taken) {
  std::string reason;
  if (options.format) {
    std::optional<GridFormat> named = grid_format_named(*options.format, &reason);
    if (!named) {
      say_reason(reason);
      std::exit(1);
    }
    return *named;
  }
  std::string head;
  if (!read_format_head(fd, &head, taken, &reason))
    cannot_read(reason);
  return detect_grid_format(head, fd == STDIN_FILENO ? std::string_view() : filename);
}

// A text grid's source; where its first bytes were taken from a pipe to tell
// its format, they are put back in front, and a Ctrl-Z among them ends the
// text there, as it would have.
std::unique_ptr<TextSource> text_source(int fd, const std::string& taken) {
  const size_t ctrl_z = taken.find('\x1a');
  if (ctrl_z != std::string::npos)
    return std::make_unique<TextSource>(std::string_view(taken).substr(0, ctrl_z),
                                        TextSource::kDosText);
  auto source = std::make_unique<TextSource>(fd, TextSource::kDosText);
  if (!taken.empty())
    source->unread(taken);
  return source;
}

}  // namespace

void read_file() {
  // "-" names standard input, as it does for most tools.
  const bool from_stdin = filename == "-";
  int fd = from_stdin ? STDIN_FILENO : ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    say("     can not open file  ");
    say(filename);
    say("\n");
    // The dialogue's line says that, and standard error says why.
    say_reason(filename.empty() ? std::string("no grid file was named (usage: zelto FILE)")
                                : filename + ": " + std::strerror(why));
    std::exit(1);
  }
  std::string taken;
  const GridFormat format = format_of(fd, &taken);
  LoadedGrid grid;
  bool loaded;
  if (format == GridFormat::kText) {
    // The text grid read exactly as it always was; one drawn reduced whose
    // whole is not kept is reduced in its own store.
    std::unique_ptr<TextSource> source = text_source(fd, taken);
    loaded = keeps_whole_grid()
                 ? load_grid(*source, filename, say, &grid)
                 : load_text_reduced(*source, filename, say, usable_cores(),
                                     options.rows.value_or(0), &grid, &store_drawn);
  } else {
    std::unique_ptr<RasterSource> source = open_raster(format, fd, taken);
    RasterLoad how;
    // A grid drawn reduced whose whole is not kept is reduced as it is read.
    const DrawnShape drawn =
        drawn_shape(source->rows(), source->columns(), options.rows.value_or(0));
    store_drawn = drawn != DrawnShape{source->rows(), source->columns()} && !keeps_whole_grid();
    loaded = store_drawn ? load_raster_reduced(*source, filename, say, usable_cores(), drawn,
                                               &grid, &how)
                         : load_raster(*source, filename, say, usable_cores(), &grid, &how);
    gaps = how.gaps;
  }
  ar = grid.values;
  dim1 = grid.rows;
  dim2 = grid.columns;
  grid_min = grid.min;
  grid_max = grid.max;
  if (!loaded)
    std::exit(1);
  if (fd != STDIN_FILENO)
    ::close(fd);

  say("     If you want to grab your picture,  you have to do it while\n"
      "     seen the graph. Special combinations, such as Shift-Alt-F9 \n"
      "     (if you use Word-Perfect Grab), are O.K. If you hit just a\n"
      "     random key, you will exit the program.\n\n\n");
  scale = from_stdin ? ask_scale_elsewhere() : ask_scale(STDIN_FILENO);
}

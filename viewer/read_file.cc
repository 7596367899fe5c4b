// The reader's stage: opens the grid file, has load_grid read, report and
// rescale it (grid_load.h), then prints the hint lines and asks for the scale.
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/reason.h"
#include "graphics/graphics.h"
#include "viewer/read/grid_load.h"
#include "viewer/read/scale_answer.h"
#include "viewer/read/text_source.h"
#include "viewer.h"

std::string filename;
float* ar = nullptr;
int16_t dim1 = 0;
int16_t dim2 = 0;
float scale = 0;
long double grid_min = 0;
long double grid_max = 0;

namespace {

void say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

constexpr char kScalePrompt[] = "     Input please the scale [0.1..1.0], [1.0] is recommended-->";

// Asks until the answer can be drawn, and gives its reciprocal. No number, or
// the end of the input, answers 1.0. An answer given by --scale is shown
// after the prompt as if typed, and standard input is not read.
float ask_scale() {
  if (options.scale) {
    std::fputs(kScalePrompt, stdout);
    say(options.scale_text);
    say("\n");
    return *scale_for_answer(*options.scale, kLargestScreenSide - 1);
  }
  TextSource input(STDIN_FILENO, TextSource::kPlain);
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

}  // namespace

void read_file() {
  int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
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
  TextSource source(fd, TextSource::kDosText);
  LoadedGrid grid;
  bool loaded = load_grid(source, filename, say, &grid);
  ar = grid.values;
  dim1 = grid.rows;
  dim2 = grid.columns;
  grid_min = grid.min;
  grid_max = grid.max;
  if (!loaded)
    std::exit(1);
  ::close(fd);

  say("     If you want to grab your picture,  you have to do it while\n"
      "     seen the graph. Special combinations, such as Shift-Alt-F9 \n"
      "     (if you use Word-Perfect Grab), are O.K. If you hit just a\n"
      "     random key, you will exit the program.\n\n\n");
  scale = ask_scale();
}

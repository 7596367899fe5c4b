// Loading the grid file with the viewer's console dialogue, and the scale.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "graphics/graphics.h"
#include "grid_load.h"
#include "scale_answer.h"
#include "text_source.h"
#include "viewer.h"

std::string filename;
float* ar = nullptr;
int16_t dim1 = 0;
int16_t dim2 = 0;
float scale = 0;

namespace {

void say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void ask_scale() {
  TextSource input(STDIN_FILENO, TextSource::kPlain);
  for (;;) {
    scale = 1.0f;
    std::fputs("     Input please the scale [0.1..1.0], [1.0] is recommended-->", stdout);
    // No number, or the end of the input, leaves the 1.0.
    if (!read_real(input, &scale))
      break;
    if (std::optional<float> kept = scale_for_answer(scale, kLargestScreenSide - 1)) {
      scale = *kept;
      return;
    }
    std::fputs("     That scale can not be drawn: give a number other than 0,"
               " of size from 1e-38 to 1e15\n",
               stdout);
    skip_line(input);
  }
  scale = static_cast<float>(1.0L / scale);
}

}  // namespace

void read_file() {
  int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    say("     can not open file  ");
    say(filename);
    say("\n");
    std::exit(1);
  }
  TextSource source(fd, TextSource::kDosText);
  LoadedGrid grid;
  bool loaded = load_grid(source, filename, say, &grid);
  ar = grid.values;
  dim1 = grid.rows;
  dim2 = grid.columns;
  if (!loaded)
    std::exit(1);
  ::close(fd);

  say("     If you want to grab your picture,  you have to do it while\n"
      "     seen the graph. Special combinations, such as Shift-Alt-F9 \n"
      "     (if you use Word-Perfect Grab), are O.K. If you hit just a\n"
      "     random key, you will exit the program.\n\n\n");
  ask_scale();
}

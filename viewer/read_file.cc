// Loading the grid file with the viewer's console dialogue, and the scale.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "graphics/graphics.h"
#include "grid_values.h"
#include "normalise.h"
#include "scale_answer.h"
#include "text_source.h"
#include "viewer.h"

std::string filename;
float* ar = nullptr;
int16_t dim1 = 0;
int16_t dim2 = 0;
float scale = 0;

namespace {

[[noreturn]] void fail(const char* message) {
  std::fputs(message, stdout);
  std::exit(1);
}

void check_read(const TextSource& source) {
  if (source.error() != 0) {
    std::printf("     can not read file  %s: %s\n", filename.c_str(),
                std::strerror(source.error()));
    std::exit(1);
  }
}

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
    std::printf("     can not open file  %s\n", filename.c_str());
    std::exit(1);
  }
  TextSource source(fd, TextSource::kDosText);

  GridHeader header = read_header(source);
  check_read(source);
  std::printf("     The size of file to read is %lld X %lld\n",
              static_cast<long long>(header.rows), static_cast<long long>(header.columns));
  if (!header_is_valid(header))
    fail("     The file must begin with its number of columns and its number of rows,"
         " each from 1 to 32767\n");
  dim2 = static_cast<int16_t>(header.columns);
  dim1 = static_cast<int16_t>(header.rows);

  const size_t count = static_cast<size_t>(dim1) * static_cast<size_t>(dim2);
  ar = static_cast<float*>(std::malloc(count * sizeof(float)));
  if (!ar)
    fail("     out of memory\n");

  std::fputs("     reading the file", stdout);
  ValueReport report = read_values(source, ar, static_cast<size_t>(dim1),
                                   static_cast<size_t>(dim2), [] { std::putchar('.'); });
  std::fputs("\n\n\n", stdout);
  check_read(source);
  const size_t row = report.end_index / static_cast<size_t>(dim2) + 1;
  const size_t column = report.end_index % static_cast<size_t>(dim2) + 1;
  if (report.non_finite) {
    std::printf("     The value at row %zu, column %zu is not a finite number\n", row, column);
    std::exit(1);
  }
  if (report.read == 0)
    fail("     The file holds no value that can be read after its header\n");

  normalise(ar, count, report.min, report.max);
  ::close(fd);

  if (!report.complete)
    std::printf("     Only %zu of %zu values could be read: reading stopped at row %zu,"
                " column %zu\n",
                report.read, count, row, column);
  std::printf("     Maximum and minimum values are:  %e,  %e\n\n",
              static_cast<double>(report.max), static_cast<double>(report.min));
  std::fputs("     If you want to grab your picture,  you have to do it while\n"
             "     seen the graph. Special combinations, such as Shift-Alt-F9 \n"
             "     (if you use Word-Perfect Grab), are O.K. If you hit just a\n"
             "     random key, you will exit the program.\n\n\n",
             stdout);
  ask_scale();
}

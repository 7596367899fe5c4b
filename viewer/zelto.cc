// zelto: shows a grid of numbers as a surface seen obliquely from the front.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

#include "graphics/graphics.h"
#include "viewer.h"

int init() {
  int16_t gdriver = 0;  // detect the display
  int16_t gmode;
  graph_set_title(("zelto - " + filename).c_str());
  initgraph(&gdriver, &gmode, "c:\\gfx\\drivers");
  int16_t errorcode = graphresult();
  if (errorcode != kGrOk) {
    std::printf("Graphics error: %s\n", grapherrormsg(errorcode));
    std::printf("Press any key to halt:");
    getch();
    std::printf("farcoreleft=  %ld\n", farcoreleft());
    std::printf("Press any key to halt:");
    getch();
    std::free(ar);
    std::exit(1);
  }
  clearviewport();
  return 0;
}

int main(int argc, char** argv) {
  // Working buffers below 32 MiB (the reader's blocks, the PNG encoder's
  // state) come from the heap and stay there until the end, instead of each
  // being a mapping of its own: making and dropping a mapping is a system
  // call each, and these are reused. The grid itself, when larger, is still
  // mapped apart. Whoever tunes malloc through GLIBC_TUNABLES keeps that.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (!tunables || !std::strstr(tunables, "glibc.malloc.")) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  }

  // On a terminal every prompt and progress dot shows at once.
  if (isatty(STDOUT_FILENO))
    std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (argc > 1)
    filename = argv[argc - 1];
  else
    std::printf("   Usage  ZELTO <filename>    \n");
  read_file();
  init();
  int16_t* polypoints = draw_surface();
  getch();
  closegraph();
  std::free(ar);
  std::free(polypoints);
  // A device that could not deliver the picture (a PNG that could not be
  // written) has said why on standard error.
  if (graphresult() != kGrOk)
    return 1;
  return 0;
}

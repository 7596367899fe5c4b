// zelto: shows a grid of numbers as a surface seen obliquely from the front.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "graphics/graphics.h"
#include "process_setup.h"
#include "program_info.h"
#include "view_source.h"
#include "viewer.h"

int init() {
  int16_t gdriver = 0;  // detect the display
  int16_t gmode;
  graph_set_title(("zelto - " + filename).c_str());
  graph_set_grid(dim2, dim1);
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

int main(int argc, char** argv) try {
  set_up_process();
  if (const char* info = program_info(argc, argv)) {
    std::fputs(info, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc > 1)
    filename = argv[argc - 1];
  else
    std::printf("   Usage  ZELTO <filename>    \n");
  read_file();
  // The window draws the surface again as the mouse looks around it.
  ViewSource views({GridRef{ar, dim1, dim2}}, scale, Side::kSouth, 1.0f);
  graph_set_source(&views);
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
} catch (const std::bad_alloc&) {
  // Memory that ran out in a working buffer, wherever no nearer report
  // said so: the display given back first, then the program's own report.
  graph_abort();
  std::fputs("out of memory\n", stdout);
  return 1;
}

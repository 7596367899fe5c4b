// zelto: shows a grid of numbers as a surface seen obliquely from the front.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "graphics/graphics.h"
#include "picture_title.h"
#include "process_setup.h"
#include "program_info.h"
#include "view_source.h"
#include "viewer.h"
#include "viewer/formats/grid_format.h"

Options options;

namespace {

std::string title;  // the grid as read, for the window's or terminal's title

// The options that name a device or a screen size are checked as
// ZELTO_DEVICE and ZELTO_SIZE would be, and then stand in their place.
// False with the line that refuses one in *err.
bool take_device_options(std::string* err) {
  if (options.device && !graph_names_device(*options.device)) {
    *err = "--device=" + *options.device + ": no such device; the devices are " +
           graph_device_names();
    return false;
  }
  if (options.size && !graph_names_screen_size(*options.size)) {
    *err = "--size=" + *options.size + ": not a screen size; give " + graph_screen_sizes();
    return false;
  }
  std::string why;
  if (options.format && !grid_format_named(*options.format, &why)) {
    *err = "--format=" + *options.format + ": " + why;
    return false;
  }
  if (options.device)
    ::setenv("ZELTO_DEVICE", options.device->c_str(), 1);
  if (options.size)
    ::setenv("ZELTO_SIZE", options.size->c_str(), 1);
  return true;
}

}  // namespace

int init() {
  int16_t gdriver = 0;  // detect the display
  int16_t gmode;
  graph_set_title(title.c_str());
  graph_set_grid(dim2, dim1);
  graph_set_lines(options.lines);
  graph_set_smooth(options.smooth);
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
  options = parse_options(argc, argv);
  std::string refusal = options.error;
  if (!refusal.empty() || !take_device_options(&refusal)) {
    std::fprintf(stderr, "zelto: %s (%s)\n", refusal.c_str(), kUsage);
    return 1;
  }
  if (options.file)
    filename = *options.file;
  else
    std::printf("   Usage  ZELTO <filename>    \n");
  read_file();
  title = picture_title(filename, dim2, dim1, grid_min, grid_max);
  shape_picture();
  // The window draws the surface again as the mouse looks around it, from
  // the grid seen from the south, whichever side the first picture shows.
  const Turn first = first_turn();
  ViewSource views(view_levels(), scale, first.side, options.height.value_or(1.0f), first.past);
  float* south = turn_picture();
  graph_set_source(&views);
  init();
  int16_t* polypoints = draw_surface();
  views.picture_drawn();
  getch();
  closegraph();
  views.stop_pyramid();
  std::free(ar);
  std::free(south);
  std::free(whole_ar);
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

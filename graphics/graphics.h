// The graphics library: the old PC graphics interface, kept call for call,
// over an in-memory screen of colour numbers that a device shows or writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "graph_codes.h"

struct Screen;
class SurfaceSource;

// Driver 0 asks for detection. The directory is accepted and not used:
// there are no driver files, the devices being the program's own (some of
// them in modules of its own). Any other driver number asks for detection
// too, so ZELTO_DEVICE alone names the device. Called while a screen is open,
// it closes that one first, as closegraph does; a picture that can not be
// delivered then ends the call with closegraph's code.
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver);
int16_t graphresult();
const char* grapherrormsg(int16_t errorcode);
// Without an open screen every operation but initgraph, graphresult,
// grapherrormsg, closegraph, graph_getkey and graph_abort records -1 and does
// nothing; getmaxx, getmaxy and getmaxcolor then give 0.
void clearviewport();
int16_t getmaxx();
int16_t getmaxy();
int16_t getmaxcolor();
void setfillpattern(const char* upattern, int16_t color);
// The count is wider than the old 16-bit one so that rows of up to 32767
// columns (plus the two baseline ends) fit. Row polygons may reach the
// screen later, drawn together, but always before anything else is drawn,
// a key is awaited or the screen is looked at or closed, with the same
// pixels as when drawn one by one.
void fillpoly(size_t numpoints, const int16_t* polypoints);
// fillpoly, telling a device that writes vectors where the points lay
// before they were rounded to whole pixels: `exact` holds numpoints (x, y)
// pairs, each within a pixel of its point (one further off is taken as its
// point). The screen gets the polygon of polypoints, as from fillpoly; a
// device set smooth (graph_set_smooth) draws its vertices at the exact
// positions.
void fillpoly_exact(size_t numpoints, const int16_t* polypoints, const double* exact);
// fillpoly for `count` polygons of numpoints points each, one after another:
// the same pixels, and the same polygons told to a device that keeps them.
// lay_out(i, points) writes polygon i's points into room for numpoints
// pairs. It may be called on several threads at once, more than once for a
// polygon, and in any order, and must write the same points each time: a
// large surface's rows are then laid out and taken on every core.
void fillpolys(size_t count, size_t numpoints,
               const std::function<void(size_t i, int16_t* points)>& lay_out);
void closegraph();

// One key: from the open device while the graphics screen is open, else from
// the controlling terminal; returns at once where there is neither.
int graph_getkey();

// The title of a screen shown in a window of its own, such as "zelto -
// ripple.dat"; "zelto" until set. Set it before initgraph, which hands it to
// the device.
void graph_set_title(const char* title);

// The shape of the grid to be drawn, in columns and rows. Set it before
// initgraph: without ZELTO_SIZE, detection then chooses a mode large enough
// for its columns and rows to stand apart (640 x 480 until it is set, and
// for every grid that screen serves), and the device is handed it.
void graph_set_grid(int columns, int rows);

// What draws the picture again for other views (closer, from another side,
// other heights) in a device that lets the user look around it: the
// window. Set it before initgraph; it must outlive the screen. nullptr, as
// until set, leaves the devices the finished screen alone.
void graph_set_source(SurfaceSource* source);
// Whether a device that writes vectors writes the visible outlines alone,
// black on a white page, with no interior painted (zelto --lines); the
// other devices take no notice. Set it before initgraph.
void graph_set_lines(bool lines);
// Whether a device that writes vectors puts the vertices where fillpoly_exact
// says they lay before rounding, so that lines stay smooth however closely
// the file is looked at (zelto --smooth), rather than at whole pixels, where
// the file rendered at the screen's size is the screen's picture. Set it
// before initgraph.
void graph_set_smooth(bool smooth);

// Closes the graphics screen without the device's output (no file is written,
// the terminal is given back): for a failure that ends the process while the
// screen is open. Does nothing when no screen is open.
void graph_abort();

// The checks that ZELTO_DEVICE and ZELTO_SIZE go through, for what stands
// in their place: whether `name` names a device (NAME, or NAME:PATH for
// one that takes a path), and whether `size` is a screen size ("WxH" in
// range); and what they take, for the line that refuses one.
bool graph_names_device(const std::string& name);
// Whether `name` names a device that writes a file (png:PATH and the like).
bool graph_names_file_device(const std::string& name);
std::string graph_device_names();
bool graph_names_screen_size(const std::string& size);
std::string graph_screen_sizes();

// The screen of the open graphics session, or nullptr when none is open.
// For tests and benchmarks that look at what was drawn.
const Screen* graph_screen();

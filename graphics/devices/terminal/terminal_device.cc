#include "terminal_device.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "graphics/devices/shared/area_reduce.h"
#include "graphics/devices/shared/frame_worker.h"
#include "graphics/devices/shared/grab_file.h"
#include "graphics/devices/shared/view_drag.h"
#include "graphics/tty/signal_setting.h"
#include "graphics/tty/signals.h"
#include "graphics/tty/terminal_hold.h"
#include "graphics/tty/tty_keys.h"
#include "braille_dots.h"
#include "terminal_explore.h"
#include "terminal_fit.h"
#include "terminal_form.h"
#include "terminal_query.h"
#include "terminal_shrink.h"
#include "terminal_title.h"

extern char** environ;

namespace {

// Fixed sequences, so that giving the terminal back needs nothing but write().
// The title is kept from the start, as a grab may change it (kTitlePush and
// kTitlePop, which a terminal without a title stack passes over).
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[22;0t";
// String terminator first: a picture cut off in the middle of its sixel or
// kitty string must not swallow what follows.
constexpr std::string_view kLeave = "\x1b\\\x1b[0m\x1b[?1049l\x1b[?25h\x1b[23;0t";
static_assert(kEnter.ends_with(kTitlePush) && kLeave.ends_with(kTitlePop));
constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";
// Mouse reports in the SGR form (1006) of presses, releases and moves with
// a button held (1002), asked for where the mouse explores the surface;
// switched off before the alternate screen is left, after the string
// terminator that ends any picture cut off.
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l";
constexpr std::string_view kLeaveAfterString = "\x1b\\\x1b[0m";
static_assert(kLeave.starts_with(kLeaveAfterString));
// Kitty keeps pictures apart from the text: they are deleted by name.
constexpr std::string_view kKittyDelete = "\x1b_Ga=d\x1b\\";

// Braille symbols: the one without any dot.
constexpr gunichar kBlankBraille = kBrailleBlank;
// How far apart, in dots, the rows of a picture drawn at the braille dots
// are laid: one row's outline a line of dots, a row of dots open below it
// before the next, so that dense rows do not run into a solid area. The
// columns need only a dot each.
constexpr int kBrailleRowsApart = 2;
constexpr int kBrailleColumnsApart = 1;
// The pixels libchafa matches a symbol against, each way.
constexpr int kChafaCellPixels = 8;
// The pixels of a cell, for the hand's move in a drag, where the terminal
// does not say them.
constexpr int kHandCellWidth = 8;
constexpr int kHandCellHeight = 16;

// NO_COLOR set to anything but nothing: the symbols in the terminal's own
// two colours.
bool no_colour_wanted() {
  const char* value = std::getenv("NO_COLOR");
  return value && *value;
}

// A resize is only noted here; the key wait redraws.
volatile sig_atomic_t g_resized = 0;
void note_resize(int) { g_resized = 1; }

std::string move_to(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

TerminalSize size_of(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0)
    return {};
  return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The picture's hold on the terminal; a kitty picture, which the text does
// not cover, is deleted on the way out, and mouse reports, where asked for,
// are switched off on every way out and on again after a stop.
TerminalLook picture_look(const TerminalForm& form, bool mouse) {
  std::string enter(kEnter);
  std::string leave(kLeave);
  if (mouse) {
    enter += kMouseOn;
    leave.insert(kLeaveAfterString.size(), kMouseOff);
  }
  if (form.pixels == CHAFA_PIXEL_MODE_KITTY)
    leave.insert(0, kKittyDelete);
  return {enter, leave};
}

class TerminalDevice : public Device {
 public:
  // Owns `fd`.
  TerminalDevice(int fd, const DeviceSetup& setup)
      : fd_(fd),
        source_(setup.source),
        info_(detect_terminal(environ)),
        no_colour_(no_colour_wanted()),
        title_(setup.title),
        first_screen_{setup.screen.width, setup.screen.height},
        crosswise_(setup.crosswise),
        named_(setup.named) {}

  ~TerminalDevice() override {
    worker_.reset();
    if (hold_)
      hold_->give_back();
    stop_resize_watch();
    close_frame_pipe();
    ::close(fd_);
    chafa_term_info_unref(info_);
  }

  // The terminal is asked which pictures it shows already held as for the
  // picture, so that its answer neither echoes nor shows; the picture's own
  // hold, whose leave depends on the answer, then takes it over.
  bool begin() {
    // The mouse explores where the program draws views of its own.
    if (source_) {
      draws_views_ = source_->draws_views(first_screen_.width, first_screen_.height);
      // The views' thread says through a pipe that a frame is done.
      if (*draws_views_ && open_frame_pipe())
        explore_.emplace(*source_, ViewScreens{first_screen_, crosswise_, named_});
    }
    TerminalHold asking(fd_, {std::string(kEnter), std::string(kLeave)});
    if (!asking.take())
      return false;
    // tmux and screen take the kitty query's APC string for the window's
    // title, and neither passes kitty pictures on by default: there it is
    // not sent.
    const bool multiplexed = inside_multiplexer(std::getenv("TMUX"), std::getenv("TERM"));
    TerminalReplies replies = ask_terminal(fd_, graphics_query(!multiplexed));
    form_ = answered_form(terminal_form(info_), replies, multiplexed);
    if (replies.sixel_width > 0)
      sixel_limit_ = {replies.sixel_width, replies.sixel_height};
    pending_ = std::move(replies.rest);
    // A terminal that shows pictures though its name does not say so: the
    // sequences for them from libchafa's general terminal.
    if (form_.pixels != CHAFA_PIXEL_MODE_SYMBOLS) {
      ChafaTermInfo* general = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
      chafa_term_info_supplement(info_, general);
      chafa_term_info_unref(general);
    }
    hold_.emplace(fd_, picture_look(form_, explore_.has_value()));
    if (!hold_->take_over(asking))
      return false;
    // Taken over, the picture's enter look is not written: only what it
    // adds to the asking's.
    if (explore_)
      write_all(fd_, kMouseOn);
    write_all(fd_, kClear);
    watch_resize();
    return true;
  }

  int wait_key(const Screen& screen) override {
    // A stop, like a resize, comes only while the wait sleeps: the signal
    // guard gives the terminal back and takes it again around it, and the
    // picture, gone with the alternate screen, is drawn anew.
    StopsBlocked no_stop;
    unsigned continued = times_continued();
    show(screen);
    for (;;) {
      std::string key = next_key(screen, continued);
      if (key.empty())
        return -1;
      // An answer of the terminal's that came after the time allowed.
      if (is_terminal_reply(key))
        continue;
      // The mouse looks around; it never ends the wait, whatever it sends.
      if (is_mouse_key(key)) {
        look(key, screen);
        continue;
      }
      switch (picture_key(key)) {
        case PictureKey::kGrab:
          grab(screen);
          continue;
        case PictureKey::kNone:
          continue;
        case PictureKey::kEnd:
          return static_cast<uint8_t>(key[0]);
      }
    }
  }

  bool close(const Screen&, std::string*) override {
    worker_.reset();  // no view is drawn on after the picture
    hold_->give_back();
    stop_resize_watch();
    return true;
  }

  void abort() noexcept override { hold_->restore(); }

 private:
  // The next key's bytes: first those typed ahead while the terminal was
  // asked, then from the terminal, the picture drawn anew after a resize or
  // a stop meanwhile. Empty at end of input.
  std::string next_key(const Screen& screen, unsigned& continued) {
    if (!pending_.empty()) {
      size_t n = first_key_length(
          {reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size()});
      std::string key = pending_.substr(0, n);
      pending_.erase(0, n);
      return key;
    }
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {frame_pipe_[0], POLLIN, 0}};
      int ready = ppoll(p, frame_pipe_[0] >= 0 ? 2 : 1, nullptr, &wait_mask_);
      if (ready < 0 && errno == EINTR) {
        bool again = g_resized || times_continued() != continued;
        g_resized = 0;
        continued = times_continued();
        if (again && hold_->taken())
          show(screen);
        continue;
      }
      if (ready < 0)
        return {};
      if (p[0].revents != 0)
        return read_raw_key_bytes(fd_);
      if (p[1].revents & POLLIN) {
        take_frame();
        if (hold_->taken())
          show(screen);
      }
    }
  }

  // Shift+Alt+F9: the screen to the first free zelto-NNN.png here, its name
  // (or why it failed) in the terminal's title, since the picture covers the
  // text; the picture stays and the wait goes on.
  void grab(const Screen& screen) {
    std::string reason;
    // The whole screen while the view is the first picture; else the view
    // as it is shown.
    const Screen& shown = shown_frame_ && frame_ ? *frame_ : screen;
    std::optional<std::string> name = grab_screen(".", shown, &reason);
    write_all(fd_, title_sequence(grab_title(title_, name, reason)));
  }

  // How a picture stands on the terminal as it is now: the terminal's
  // size, the form the picture takes, and its box for a screen of the size
  // asked.
  struct Layout {
    TerminalSize terminal;
    CellPixels cell;
    TerminalForm form;
    bool in_pixels = false;
    CellBox box;
  };
  Layout layout(int width, int height) const {
    Layout l;
    l.terminal = size_of(fd_);
    l.cell = cell_pixels(l.terminal);
    l.form = form_;
    // Sixels are placed pixel for pixel: without the cell's size the
    // picture could run off the terminal, so symbols serve instead.
    if (l.form.pixels == CHAFA_PIXEL_MODE_SIXELS && l.cell.width == 0)
      l.form.pixels = CHAFA_PIXEL_MODE_SYMBOLS;
    l.in_pixels = l.form.pixels != CHAFA_PIXEL_MODE_SYMBOLS;
    // A sixel picture larger than the terminal takes is not shown at all.
    l.box = fit_picture(width, height, l.terminal, l.in_pixels,
                        l.form.pixels == CHAFA_PIXEL_MODE_SIXELS ? sixel_limit_ : PixelLimit{});
    return l;
  }

  // The whole picture of the screen in one write, fitted to the terminal as
  // it is now.
  void draw(const Screen& screen) {
    const Layout l = layout(screen.width, screen.height);
    put([&] { return encode(screen, l.form, l.box, l.cell); }, l);
  }

  // The picture that `picture` makes, cleared around and placed in the
  // layout's box, in one write; the terminal left clear where there is no
  // room to make it.
  template <typename Make>
  void put(Make picture_of, const Layout& l) {
    std::string out(kClear);
    if (form_.pixels == CHAFA_PIXEL_MODE_KITTY)
      out.insert(0, kKittyDelete);
    const CellBox& box = l.box;
    try {
      std::string picture = picture_of();
      if (l.in_pixels) {
        out += move_to(box.top, box.left);
        out += picture;
      } else {
        // Row by row from the box's left edge, so that the picture stands
        // centred whatever the terminal does at a line end.
        size_t start = 0;
        for (int row = 0; start < picture.size(); ++row) {
          size_t end = picture.find('\n', start);
          if (end == std::string::npos)
            end = picture.size();
          out += move_to(box.top + row, box.left);
          out.append(picture, start, end - start);
          start = end + 1;
        }
      }
    } catch (const std::bad_alloc&) {
      // No room for the picture: the terminal stays clear until the key.
    }
    out += "\x1b[0m";
    write_all(fd_, out);
  }

  // The view the mouse has chosen, in place of the first picture: drawn
  // where its frame is done, else asked for, the picture shown meanwhile
  // staying until it comes. The first picture is the screen itself, or,
  // in braille, drawn at the dots as ever: by the program on this thread
  // until views are drawn on their own, then there, so that the program
  // never draws two at once.
  void show(const Screen& screen) {
    shown_frame_ = false;
    if (!explore_ || (explore_->first() && !worker_)) {
      draw(screen);
      return;
    }
    const ScreenSize side = explore_->side_screen();
    const Layout l = layout(side.width, side.height);
    if (explore_->first() && l.in_pixels) {
      draw(screen);
      return;
    }
    const Wanted want = wanted(l);
    if (frame_ && frame_for_ == want) {
      put([&] {
        return want.dots ? braille_text(*frame_, l.form, l.box)
                         : encode_pixels(*frame_, l.form, l.box, l.cell);
      }, l);
      shown_frame_ = !explore_->first();
      return;
    }
    if (!(asked_ == want)) {
      asked_ = want;
      worker_->want(want.view, want.width, want.height);
    }
  }

  // A view to be drawn, on a target of width x height pixels: braille dots
  // or the picture's pixels.
  struct Wanted {
    SurfaceView view;
    int width = 0, height = 0;
    bool dots = false;
    bool operator==(const Wanted&) const = default;
  };
  Wanted wanted(const Layout& l) const {
    const ExploreRoom room = explore_room(l);
    const ScreenSize side = explore_->side_screen();
    Wanted want;
    want.dots = !l.in_pixels;
    want.width = l.box.columns * room.unit_width;
    want.height = l.box.rows * room.unit_height;
    SurfaceView& view = want.view;
    view.from = explore_->side();
    view.turn = explore_->turn();
    view.height = explore_->height();
    if (!explore_->fitted()) {
      // Zoomed in: the box's own pixels of the surface laid out as large as
      // the view has it.
      const Placement p = explore_->placement(room);
      view.screen_width = p.width;
      view.screen_height = p.height;
      view.left = -p.left;
      view.top = -p.top;
    } else if (want.dots) {
      // The whole side, at the dots, as the first picture is drawn.
      view.screen_width = want.width;
      view.screen_height = want.height;
    } else {
      // The whole side's screen, fitted to the box as the screen is.
      view.screen_width = want.width = side.width;
      view.screen_height = want.height = side.height;
    }
    // Only the shape of the first picture's grid is read: this goes along
    // with a draw on the views' own thread.
    if (want.dots)
      view = source_->separated(view, kBrailleRowsApart, kBrailleColumnsApart);
    return want;
  }

  ExploreRoom explore_room(const Layout& l) const {
    ExploreRoom room;
    room.box = l.box;
    room.unit_width = l.in_pixels ? l.cell.width : kBrailleDotsAcross;
    room.unit_height = l.in_pixels ? l.cell.height : kBrailleDotsDown;
    room.hand_width = l.cell.width > 0 ? l.cell.width : kHandCellWidth;
    room.hand_height = l.cell.height > 0 ? l.cell.height : kHandCellHeight;
    return room;
  }

  // A mouse report: the view it makes, shown, and named in the title.
  void look(const std::string& key, const Screen& screen) {
    if (!explore_)
      return;
    const std::optional<MouseReport> report = mouse_report(key);
    if (!report)
      return;
    ScreenSize side = explore_->side_screen();
    if (!explore_->act(*report, now_ms(), explore_room(layout(side.width, side.height))))
      return;
    if (!worker_)
      start_worker();
    show(screen);
    side = explore_->side_screen();
    const std::string caption =
        view_caption(explore_->zoom(explore_room(layout(side.width, side.height))),
                     explore_->side(), explore_->turn(), explore_->height());
    write_all(fd_, title_sequence(title_ + caption));
  }

  // The views' own thread, which takes no signal: the program's handlers
  // run on this one.
  void start_worker() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const int done = frame_pipe_[1];
    worker_ = std::make_unique<FrameWorker>(
        [source = source_](const SurfaceView& v, Screen& t, const std::atomic<uint64_t>& latest,
                           uint64_t generation) { return source->draw(v, t, latest, generation); },
        [done] {
          const char note = 1;
          // Full, the pipe already says that a frame is done.
          [[maybe_unused]] ssize_t n = ::write(done, &note, 1);
        });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  // The newest frame done, if it is of the view asked for last.
  void take_frame() {
    char notes[64];
    while (::read(frame_pipe_[0], notes, sizeof notes) > 0) {
    }
    uint64_t generation = 0;
    if (!worker_)
      return;
    if (std::optional<Screen> frame = worker_->take(generation)) {
      frame_ = std::move(frame);
      frame_for_ = asked_;
    }
  }

  bool open_frame_pipe() { return pipe2(frame_pipe_, O_CLOEXEC | O_NONBLOCK) == 0; }
  void close_frame_pipe() {
    for (int& end : frame_pipe_)
      if (end >= 0) {
        ::close(end);
        end = -1;
      }
  }

  // The picture as libchafa is handed it: RGBA pixels, width x height.
  struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
  };

  std::string encode(const Screen& full, const TerminalForm& form, const CellBox& box,
                     const CellPixels& cell) {
    if (form.pixels == CHAFA_PIXEL_MODE_SYMBOLS) {
      if (std::optional<std::string> dots = braille_picture(form, box))
        return *dots;
    }
    return encode_pixels(full, form, box, cell);
  }

  // The screen `full` through libchafa, in the form's symbols or pixels.
  std::string encode_pixels(const Screen& full, const TerminalForm& form, const CellBox& box,
                            const CellPixels& cell) {
    const Pixels pixels = pixels_for(full, form, box, cell);
    ChafaCanvasConfig* config = canvas_config(form, box, cell);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.rgba.data(),
                                 pixels.width, pixels.height, pixels.width * 4);
    return printed(canvas, config);
  }

  // What the canvas prints for this terminal; the canvas and its
  // configuration are given back.
  std::string printed(ChafaCanvas* canvas, ChafaCanvasConfig* config) {
    GString* text = chafa_canvas_print(canvas, info_);
    std::string picture(text->str, text->len);
    g_string_free(text, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return picture;
  }

  // The picture drawn again by the program on a screen of the box's braille
  // dots, with the rows those dots can set apart, each dot shown as one dot
  // of a symbol; nothing where the program can not draw it so.
  std::optional<std::string> braille_picture(const TerminalForm& form, const CellBox& box) {
    if (!source_ || !draws_views_ || !*draws_views_)
      return std::nullopt;
    SurfaceView view;
    view.from = source_->first_side();
    view.turn = source_->first_turn();
    view.height = source_->first_height();
    view.screen_width = box.columns * kBrailleDotsAcross;
    view.screen_height = box.rows * kBrailleDotsDown;
    view = source_->separated(view, kBrailleRowsApart, kBrailleColumnsApart);
    Screen dots;
    dots.width = static_cast<int>(view.screen_width);
    dots.height = static_cast<int>(view.screen_height);
    dots.pixels.resize(static_cast<size_t>(dots.width) * static_cast<size_t>(dots.height));
    const std::atomic<uint64_t> latest{0};
    if (!source_->draw(view, dots, latest, 0))
      return std::nullopt;
    return braille_text(dots, form, box);
  }

  // The dots of `dots`, box.columns * 2 x box.rows * 4 of them, as braille
  // symbols, each in its dots' colour.
  std::string braille_text(const Screen& dots, const TerminalForm& form, const CellBox& box) {
    const std::vector<BrailleCell> cells = braille_cells(dots);

    ChafaCanvasConfig* config = canvas_config(form, box, CellPixels{});
    ChafaCanvas* canvas = chafa_canvas_new(config);
    // A canvas prints only what it has been drawn once: a pixel of the
    // background first, then every cell set.
    const uint8_t background[4] = {static_cast<uint8_t>(kPalette[0] >> 16),
                                   static_cast<uint8_t>(kPalette[0] >> 8),
                                   static_cast<uint8_t>(kPalette[0]), 0xFF};
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, background, 1, 1, 4);
    // The dots in their colour on the screen's background, the blank
    // cells spaces, as the symbols drawn from pixels show them.
    const gint back = static_cast<gint>(kPalette[0]);
    for (int row = 0; row < box.rows; ++row) {
      for (int column = 0; column < box.columns; ++column) {
        const BrailleCell& c = cells[static_cast<size_t>(row) * box.columns + column];
        const bool blank = c.symbol == kBrailleBlank;
        chafa_canvas_set_char_at(canvas, column, row, blank ? ' ' : c.symbol);
        chafa_canvas_set_colors_at(canvas, column, row,
                                   blank ? back : static_cast<gint>(kPalette[c.colour]), back);
      }
    }
    return printed(canvas, config);
  }

  static Pixels pixels_for(const Screen& full, const TerminalForm& form, const CellBox& box,
                           const CellPixels& cell) {
    bool in_symbols = form.pixels == CHAFA_PIXEL_MODE_SYMBOLS;
    // Symbols get the picture at their own dots, so that every line is
    // kept, each dot as large as libchafa sees it in a cell, so that its
    // own scaling neither blurs nor moves it; a picture no larger than the
    // dots goes as it is.
    Screen shrunk;
    const Screen* screen = &full;
    int dots_x = box.columns * kBrailleDotsAcross, dots_y = box.rows * kBrailleDotsDown;
    int repeat_x = 1, repeat_y = 1;
    if (in_symbols && dots_x < full.width && dots_y < full.height) {
      shrunk = shrink_keeping_lines(full, dots_x, dots_y);
      screen = &shrunk;
      repeat_x = kChafaCellPixels / kBrailleDotsAcross;
      repeat_y = kChafaCellPixels / kBrailleDotsDown;
    }
    // Graphics get a screen larger than the picture's pixels reduced by
    // area averaging first: every row of a dense surface then stays as
    // shading, and libchafa is not handed a picture many times the size it
    // draws.
    std::vector<uint32_t> reduced;
    const int box_width = box.columns * cell.width, box_height = box.rows * cell.height;
    if (!in_symbols && box_width > 0 && box_height > 0 && box_width < full.width &&
        box_height < full.height)
      reduced = reduce_area(full, kPalette, box_width, box_height);
    Pixels out;
    out.width = reduced.empty() ? screen->width * repeat_x : box_width;
    out.height = reduced.empty() ? screen->height * repeat_y : box_height;
    const int width = out.width;
    out.rgba.resize(static_cast<size_t>(width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t colour = reduced.empty() ? kPalette[screen->at(x / repeat_x, y / repeat_y) & 15]
                                          : reduced[static_cast<size_t>(y) * width + x];
        uint8_t* to = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
        to[0] = static_cast<uint8_t>(colour >> 16);
        to[1] = static_cast<uint8_t>(colour >> 8);
        to[2] = static_cast<uint8_t>(colour);
        to[3] = 0xFF;
      }
    }
    return out;
  }

  ChafaCanvasConfig* canvas_config(const TerminalForm& form, const CellBox& box,
                                   const CellPixels& cell) const {
    const bool in_symbols = form.pixels == CHAFA_PIXEL_MODE_SYMBOLS;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, form.pixels);
    chafa_canvas_config_set_canvas_mode(config, form.colours);
    chafa_canvas_config_set_geometry(config, box.columns, box.rows);
    if (cell.width > 0)
      chafa_canvas_config_set_cell_geometry(config, cell.width, cell.height);
    if (in_symbols) {
      // Thin light lines on black: braille dots, 2 x 4 to a cell, draw them
      // finest, and a blank is a space. Dithering would only add noise.
      ChafaSymbolMap* symbols = chafa_symbol_map_new();
      chafa_symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_BRAILLE);
      chafa_symbol_map_remove_by_range(symbols, kBlankBraille, kBlankBraille);
      chafa_symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_SPACE);
      chafa_canvas_config_set_symbol_map(config, symbols);
      chafa_symbol_map_unref(symbols);
      chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
      if (no_colour_)
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_FGBG);
    }
    return config;
  }

  // SIGWINCH is let through only while the key wait sleeps, so that a resize
  // never interrupts a drawing and none is missed between two waits.
  void watch_resize() {
    resize_handler_.emplace(SIGWINCH, note_resize);
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &winch, &mask_before_);
    wait_mask_ = mask_before_;
    sigdelset(&wait_mask_, SIGWINCH);
    sigset_t stops = stop_signals();
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&stops, sig) == 1)
        sigdelset(&wait_mask_, sig);
    watching_ = true;
  }

  void stop_resize_watch() {
    if (!watching_)
      return;
    watching_ = false;
    pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
    resize_handler_.reset();
    g_resized = 0;
  }

  int fd_;
  SurfaceSource* source_;  // the program's, to draw the picture at the dots; may be nullptr
  std::optional<bool> draws_views_;  // asked once, as the device starts
  std::optional<TerminalExplore> explore_;  // where the mouse explores views
  std::unique_ptr<FrameWorker> worker_;     // draws them, once the mouse has moved
  int frame_pipe_[2] = {-1, -1};            // a frame done, noted by the worker
  Wanted asked_{};                          // the view asked for last
  std::optional<Screen> frame_;             // the newest frame done
  Wanted frame_for_{};                      // its view
  bool shown_frame_ = false;                // the frame is up, not the first picture
  ChafaTermInfo* info_ = nullptr;
  const bool no_colour_;
  const std::string title_;  // the program's, which a grab's note follows
  const ScreenSize first_screen_;  // the first picture's
  const ScreenSize crosswise_;     // the screen of a view a quarter turn from its side
  const ScreenSize named_;         // the size ZELTO_SIZE names, else 0 wide
  TerminalForm form_;
  PixelLimit sixel_limit_ = kDefaultSixelLimit;  // as the terminal said, if it did
  std::optional<TerminalHold> hold_;
  std::string pending_;  // keys typed ahead of the terminal's answer
  bool watching_ = false;
  std::optional<SignalSetting> resize_handler_;
  sigset_t mask_before_{};
  sigset_t wait_mask_{};
};

}  // namespace

std::unique_ptr<Device> start_terminal_device(const DeviceSetup& setup, int16_t* code,
                                              std::string* err) {
  int fd = open_controlling_tty();
  std::string refused;
  if (!terminal_usable(fd >= 0, std::getenv("TERM"), &refused)) {
    if (fd >= 0)
      ::close(fd);
    *code = kGrNotDetected;
    *err = "can not start the terminal device: " + refused;
    return nullptr;
  }
  auto device = std::make_unique<TerminalDevice>(fd, setup);
  if (!device->begin()) {
    *code = kGrNotDetected;
    return nullptr;
  }
  return device;
}

// zelto with the terminal device in a pseudo terminal of the test's own:
// the escape sequences it writes there for terminals that announce kitty
// graphics, sixels or neither, read byte for byte.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "graphics/testing/png_read.h"
#include "graphics/devices/terminal/terminal_fit.h"
#include "subprocess.h"

namespace {

// The alternate screen, the cursor, and the title kept on the terminal's
// title stack.
const std::string kEnter = "\x1b[?1049h\x1b[?25l\x1b[22;0t";
const std::string kLeave = "\x1b[?1049l\x1b[?25h\x1b[23;0t";
// Mouse reports in the SGR form, of presses, releases and drags, asked for
// where the mouse explores the surface, and off again.
const std::string kMouseOn = "\x1b[?1002h\x1b[?1006h";
const std::string kMouseOff = "\x1b[?1006l\x1b[?1002l";
const std::string kKittyStart = "\x1b_Ga=T,f=32,";
const std::string kKittyEnd = "\x1b_Gm=0\x1b\\";
const std::string kKittyDelete = "\x1b_Ga=d\x1b\\";
const std::string kSixelStart = "\x1bP0;1;0q";
// A kitty picture, or its deletion: "a=" (the graphics query asks with
// "i=" first).
const std::string kKittyPicture = "\x1b_Ga=";
// The kitty query, the sixel size limit and DA1, which ends every asking.
const std::string kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
const std::string kDa1Query = "\x1b[c";
const std::string kQuery = kKittyQuery + "\x1b[?2;1;0S" + kDa1Query;

struct PtyRun {
  int status = -1;
  std::string tty;  // every byte written to the terminal
  std::string out;  // standard output, a file
  std::string leftover;  // what zelto left unread on the terminal
  // For a grab: the bytes written up to the title it set, while zelto ran.
  std::optional<std::string> upto_title;
  termios before{}, after{};
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class TerminalBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = dir.write("grid.dat", "4 3\n0 1 2 3\n1 2 3 4\n2 3 4 5\n");
    input = dir.write("answer", "1\n");
    here = dir.path();
  }

  // Runs zelto in `here` with the pseudo terminal as its
  // controlling terminal and the environment `env` alone (the sanitizers'
  // settings passed on); once the bytes hold `shown`, the picture is up and
  // `end` ends it: "key" types `keys`, "term" sends SIGTERM, "late" sends
  // `answer` only then and types the key after it, "grab" types `keys`, waits
  // for the title that zelto then sets, and types a key, "none" waits for
  // zelto to end by itself. Else the terminal answers its graphics query
  // with `answer` at once (once the DA1 query that ends it is in). `when_shown`, where set, runs as the picture is
  // up, before the end.
  PtyRun run_in_pty(std::vector<std::string> env, const winsize& size, const std::string& shown,
                    const std::string& end = "key", const std::string& answer = "",
                    const std::string& keys = "q") {
    PtyRun r;
    int master = -1, slave = -1;
    winsize ws = size;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty failed";
      return r;
    }
    tcgetattr(slave, &r.before);
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(pass))
        env.push_back(std::string(pass) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string out = dir.file("out"), zelto = ZELTO_PATH;
    std::vector<char*> argv{zelto.data()};
    for (std::string& option : options)
      argv.push_back(option.data());
    argv.push_back(grid.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      if (chdir(here.c_str()) != 0)
        _exit(126);
      int in = open(input.c_str(), O_RDONLY);
      int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(to, 1);
      dup2(to, 2);
      close(master);
      close(slave);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    // The test keeps the terminal's other end open, to read its settings
    // when zelto has gone.
    bool ended = false, exited = false, answered = answer.empty() || end == "late";
    bool grabbing = false;
    int status = 0;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exited) {
      if (std::chrono::steady_clock::now() > limit) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "zelto did not end; the terminal got: " << r.tty.size() << " bytes";
        break;
      }
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
          r.tty.append(buf, static_cast<size_t>(n));
        // Answered at once, as a terminal does.
        if (!answered && r.tty.find(kDa1Query) != std::string::npos) {
          answered = true;
          EXPECT_EQ(write(master, answer.data(), answer.size()),
                    static_cast<ssize_t>(answer.size()));
        }
        continue;  // drain before looking further
      }
      if (!ended && end == "grab" && r.tty.find(shown) != std::string::npos) {
        if (!grabbing) {
          grabbing = true;
          if (when_shown)
            when_shown();
          EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        }
        size_t title = r.tty.find("\x1b]2;");
        size_t title_end = title == std::string::npos ? title : r.tty.find('\a', title);
        if (title_end != std::string::npos) {
          if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            continue;
          }
          r.upto_title = r.tty.substr(0, title_end + 1);
          ended = true;
          EXPECT_EQ(write(master, "q", 1), 1);
        }
      }
      if (!ended && end != "none" && end != "grab" && r.tty.find(shown) != std::string::npos) {
        ended = true;
        if (when_shown)
          when_shown();
        if (end == "late") {
          EXPECT_EQ(write(master, answer.data(), answer.size()),
                    static_cast<ssize_t>(answer.size()));
        }
        if (explore)
          explore(master, r.tty, child);
        if (end == "term")
          kill(child, end_signal);
        else
          EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
      }
      exited = waitpid(child, &status, WNOHANG) == child;
    }
    for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0)
        break;
      r.tty.append(buf, static_cast<size_t>(n));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    tcgetattr(slave, &r.after);
    // What zelto left unread, read without waiting for a line end.
    termios now = r.after;
    now.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    now.c_cc[VMIN] = 0;
    now.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &now);
    char left[256];
    ssize_t n = read(slave, left, sizeof left);
    if (n > 0)
      r.leftover.assign(left, static_cast<size_t>(n));
    close(master);
    close(slave);
    std::ifstream file(out, std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    r.out = all.str();
    return r;
  }

  // What holds on every way out: the dialogue alone on standard output, the
  // terminal switched and given back, its settings as before.
  void expect_clean(const PtyRun& r, int status) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("recommended-->")) << r.out;
    EXPECT_TRUE(r.tty.starts_with(kEnter));
    EXPECT_TRUE(r.tty.ends_with(kLeave));
    EXPECT_TRUE(same_settings(r.before, r.after));
  }

  TempDir dir;
  std::string grid, input;
  std::vector<std::string> options;  // zelto's, before the grid file
  std::string here;  // where zelto runs
  std::function<void()> when_shown;
  // Where set, runs as the picture is up, before the end, with the
  // terminal's other end and the bytes it has got so far.
  std::function<void(int master, std::string& tty, pid_t zelto)> explore;
  int end_signal = SIGTERM;  // what "term" sends
};

// Reads what zelto writes to `master` onto `tty` until `ready` holds of it;
// false after a minute.
bool read_until(int master, std::string& tty, const std::function<bool(const std::string&)>& ready) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready(tty)) {
    if (std::chrono::steady_clock::now() > limit)
      return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0)
        tty.append(buf, static_cast<size_t>(n));
    }
  }
  return true;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The pictures written, each from the clearing that starts it to the next,
// without the titles set between them; the clearing that comes before the
// first picture alone is left out.
std::vector<std::string> pictures_in(const std::string& tty) {
  const std::string clear = "\x1b[0m\x1b[H\x1b[2J";
  std::vector<std::string> pictures;
  for (size_t at = tty.find(clear); at != std::string::npos;) {
    size_t next = tty.find(clear, at + 1);
    std::string picture = tty.substr(at, next == std::string::npos ? std::string::npos : next - at);
    for (size_t title = picture.find("\x1b]2;"); title != std::string::npos;
         title = picture.find("\x1b]2;"))
      picture.erase(title, picture.find('\a', title) + 1 - title);
    // The last one without the giving back of the terminal after it.
    const size_t leave = picture.find("\x1b\\\x1b[0m" + kMouseOff);
    if (leave != std::string::npos)
      picture.erase(leave);
    if (picture.size() > clear.size())
      pictures.push_back(picture);
    at = next;
  }
  return pictures;
}

// 100 x 30 cells of 10 x 20 pixels.
const winsize kWithPixels = {30, 100, 1000, 600};
const winsize kWithoutPixels = {30, 100, 0, 0};

TEST_F(TerminalBytes, KittyGraphicsWhereAnnounced) {
  PtyRun r = run_in_pty({"TERM=xterm-kitty"}, kWithPixels, kKittyEnd);
  expect_clean(r, 0);
  CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, true);
  // Placed at the box's corner, over the box's cells, and deleted before
  // the terminal goes back to its text.
  std::string at = "\x1b[" + std::to_string(box.top + 1) + ";" + std::to_string(box.left + 1) + "H";
  size_t start = r.tty.find(at + kKittyStart);
  ASSERT_NE(start, std::string::npos);
  std::string cells = "c=" + std::to_string(box.columns) + ",r=" + std::to_string(box.rows);
  EXPECT_NE(r.tty.find(cells, start), std::string::npos);
  EXPECT_LT(start, r.tty.find(kKittyEnd));
  EXPECT_NE(r.tty.rfind(kKittyDelete + "\x1b\\\x1b[0m" + kMouseOff + kLeave), std::string::npos);
  EXPECT_EQ(r.tty.find(kSixelStart), std::string::npos);
}

TEST_F(TerminalBytes, SixelsWhereAnnounced) {
  for (const char* term : {"TERM=mlterm", "TERM=foot"}) {
    PtyRun r = run_in_pty({term}, kWithPixels, kSixelStart);
    expect_clean(r, 0);
    size_t start = r.tty.find(kSixelStart);
    ASSERT_NE(start, std::string::npos) << term;
    // The raster attributes give the picture's width in pixels: the box's
    // cells at 10 pixels each.
    CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, true);
    std::string raster = "\"1;1;" + std::to_string(box.columns * 10) + ";";
    EXPECT_EQ(r.tty.compare(start + kSixelStart.size(), raster.size(), raster), 0) << term;
    EXPECT_NE(r.tty.find("\x1b\\", start), std::string::npos) << term;
    EXPECT_EQ(r.tty.find(kKittyPicture), std::string::npos) << term;
  }
}

TEST_F(TerminalBytes, SymbolsElse) {
  CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  // A terminal without graphics, and sixels whose cells have no known size.
  for (const char* term : {"TERM=xterm-256color", "TERM=mlterm"}) {
    PtyRun r = run_in_pty({term}, kWithoutPixels, last_row);
    expect_clean(r, 0);
    EXPECT_EQ(r.tty.find(kKittyPicture), std::string::npos) << term;
    EXPECT_EQ(r.tty.find("\x1bP"), std::string::npos) << term;
    // Each row of the box is placed at its left edge.
    for (int row = 0; row < box.rows; ++row) {
      std::string at =
          "\x1b[" + std::to_string(box.top + row + 1) + ";" + std::to_string(box.left + 1) + "H";
      EXPECT_NE(r.tty.find(at), std::string::npos) << term << " row " << row;
    }
  }
  // Direct colour where the terminal has it.
  PtyRun r = run_in_pty({"TERM=xterm-256color"}, kWithoutPixels, last_row);
  EXPECT_NE(r.tty.find("38;2;"), std::string::npos);
  // Braille dots, one cell holding 2 x 4 of them (U+2801 to U+28FF).
  EXPECT_NE(r.tty.find("\xe2\xa3\x80"), std::string::npos);  // U+28C0, the bottom two
}

// NO_COLOR, set to anything: the symbols in the terminal's own colours,
// with no colour escape at all; set empty, it asks for nothing.
TEST_F(TerminalBytes, NoColourSymbols) {
  CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  for (const char* no_colour : {"NO_COLOR=1", "NO_COLOR=yes"}) {
    PtyRun r = run_in_pty({"TERM=xterm-256color", no_colour}, kWithoutPixels, last_row);
    expect_clean(r, 0);
    // Every SGR sequence a reset: no colour, no inverse.
    for (size_t at = r.tty.find("\x1b["); at != std::string::npos; at = r.tty.find("\x1b[", at + 1)) {
      size_t end = r.tty.find_first_not_of("0123456789;?", at + 2);
      if (end != std::string::npos && r.tty[end] == 'm') {
        std::string sgr = r.tty.substr(at, end + 1 - at);
        EXPECT_TRUE(sgr == "\x1b[0m" || sgr == "\x1b[m") << no_colour << " " << testing::PrintToString(sgr);
      }
    }
    EXPECT_NE(r.tty.find("\xe2\xa3"), std::string::npos) << no_colour;  // still a picture
  }
  PtyRun r = run_in_pty({"TERM=xterm-256color", "NO_COLOR="}, kWithoutPixels, last_row);
  EXPECT_NE(r.tty.find("38;2;"), std::string::npos);
}

// The terminal asked which pictures it shows: its answer decides over the
// name in TERM, and no byte of the answer is taken as the key (the key typed
// is read, nothing is left) or echoed on the screen.
TEST_F(TerminalBytes, TheTerminalsAnswerDecides) {
  const std::string sixel_da1 = "\x1b[?63;1;2;4;6;9;15;22c";
  const std::string plain_da1 = "\x1b[?64;1;2;6;9;15;22c";
  const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
  CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, false);
  std::string symbols_last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  struct Case {
    const char* term;
    std::string answer;
    std::string shown;  // what only the chosen form writes
  };
  const Case cases[] = {
      {"TERM=xterm", sixel_da1, kSixelStart},             // xterm -ti vt340
      {"TERM=xterm-256color", sixel_da1, kSixelStart},
      {"TERM=xterm-256color", kitty_ok + "\x1b[?62;c", kKittyEnd},
      {"TERM=mlterm", plain_da1, symbols_last_row},        // a name that says more
      {"TERM=xterm-kitty", plain_da1, symbols_last_row},   // than the terminal does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + testing::PrintToString(c.answer));
    PtyRun r = run_in_pty({c.term}, kWithPixels, c.shown, "key", c.answer);
    expect_clean(r, 0);
    EXPECT_NE(r.tty.find(c.shown), std::string::npos);
    EXPECT_EQ(r.leftover, "");
    EXPECT_EQ(r.tty.find(c.answer.substr(1)), std::string::npos);  // not echoed
    bool sixels = c.shown == kSixelStart, kitty = c.shown == kKittyEnd;
    EXPECT_EQ(r.tty.find(kSixelStart) != std::string::npos, sixels);
    EXPECT_EQ(r.tty.find(kKittyPicture) != std::string::npos, kitty);
  }
}

// A terminal that answers nothing gets what its name says, once the short
// wait for an answer is over.
TEST_F(TerminalBytes, UnansweredQueryLeavesTheNamesGuess) {
  CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  PtyRun r = run_in_pty({"TERM=xterm"}, kWithPixels, last_row);
  expect_clean(r, 0);
  EXPECT_TRUE(r.tty.starts_with(kEnter + kQuery)) << testing::PrintToString(r.tty.substr(0, 80));
  EXPECT_EQ(r.tty.find(kSixelStart), std::string::npos);
  EXPECT_EQ(r.tty.find(kKittyPicture), std::string::npos);
  EXPECT_EQ(r.leftover, "");
}

// An answer that comes after the time allowed, during the key wait, is
// passed over: the key typed after it ends the picture.
TEST_F(TerminalBytes, LateAnswerIsNoKey) {
  CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  for (std::string answer : {"\x1b[?62;4c", "\x1b_Gi=31;OK\x1b\\\x1b[?62c"}) {
    SCOPED_TRACE(testing::PrintToString(answer));
    PtyRun r = run_in_pty({"TERM=xterm"}, kWithPixels, last_row, "late", answer);
    expect_clean(r, 0);
    EXPECT_EQ(r.leftover, "");
    EXPECT_EQ(r.tty.find(answer.substr(1)), std::string::npos);
  }
}

// A key typed before the terminal's answer came is kept for the key wait:
// it ends the picture with nothing more typed.
TEST_F(TerminalBytes, KeyTypedAheadOfTheAnswerEndsThePicture) {
  PtyRun r = run_in_pty({"TERM=xterm"}, kWithPixels, "", "none", "x\x1b[?62;4c");
  expect_clean(r, 0);
  EXPECT_NE(r.tty.find(kSixelStart), std::string::npos);
  EXPECT_EQ(r.leftover, "");
}

TEST_F(TerminalBytes, SigtermWhileShown) {
  PtyRun r = run_in_pty({"TERM=xterm-kitty"}, kWithPixels, kKittyEnd, "term");
  expect_clean(r, 128 + SIGTERM);
  EXPECT_NE(r.tty.rfind(kKittyDelete), std::string::npos);
}

// The title zelto sets, as the terminal gets it.
std::string title(const std::string& text) { return "\x1b]2;" + text + "\a"; }

// Shift+Alt+F9, as xterm and tmux send it and as kitty's keyboard protocol
// does with its event type, saves the picture to the first free
// zelto-NNN.png where zelto runs and says so in the title; the picture
// stays, and the next key ends it as ever.
TEST_F(TerminalBytes, GrabSavesThePictureAndTheWaitGoesOn) {
  CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  // What the png device draws of the same run.
  std::string truth_path = dir.file("truth.png");
  RunResult truth = run({ZELTO_PATH, grid}, {"ZELTO_DEVICE=png:" + truth_path, "ZELTO_SIZE="}, "1\n");
  ASSERT_EQ(truth.status, 0) << truth.err;
  std::string reason;
  std::optional<Screen> drawn = read_png(truth_path, &reason);
  ASSERT_TRUE(drawn) << reason;

  struct Case {
    std::string key;
    bool first_taken;  // zelto-001.png is there already, not a picture
    std::string saved;
  };
  const Case cases[] = {
      {"\x1b[20;4~", false, "zelto-001.png"},
      {"\x1b[20;68:1~", true, "zelto-002.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    std::remove(dir.file("zelto-001.png").c_str());
    std::remove(dir.file("zelto-002.png").c_str());
    if (c.first_taken)
      dir.write("zelto-001.png", "mine");
    PtyRun r = run_in_pty({"TERM=xterm"}, kWithoutPixels, last_row, "grab", "", c.key);
    expect_clean(r, 0);
    EXPECT_EQ(r.leftover, "");
    ASSERT_TRUE(r.upto_title) << "no title while zelto ran";
    // Set after the picture, with the picture still up.
    EXPECT_TRUE(r.upto_title->ends_with(title("zelto - " + grid + " (4 x 3, 0 to 5) - saved " + c.saved)))
        << testing::PrintToString(r.upto_title->substr(r.upto_title->rfind("\x1b]")));
    EXPECT_NE(r.upto_title->find(last_row), std::string::npos);
    EXPECT_EQ(r.upto_title->find("\x1b[?1049l"), std::string::npos);
    EXPECT_EQ(r.upto_title->find("\x1b[23;0t"), std::string::npos);
    // The file holds what the png device draws.
    std::optional<Screen> grabbed = read_png(dir.file(c.saved), &reason);
    ASSERT_TRUE(grabbed) << reason;
    EXPECT_EQ(grabbed->width, drawn->width);
    EXPECT_EQ(grabbed->height, drawn->height);
    EXPECT_TRUE(grabbed->pixels == drawn->pixels);
    if (c.first_taken) {
      EXPECT_EQ(dir.read("zelto-001.png"), "mine");
    }
  }
}

// A grab that can not write its file says why in the title, and the
// picture waits for its key as before.
TEST_F(TerminalBytes, FailedGrabSaysWhyAndTheWaitGoesOn) {
  CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  here = dir.file("gone");
  ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
  // zelto's directory goes away under it.
  when_shown = [&] { EXPECT_EQ(rmdir(here.c_str()), 0); };
  PtyRun r = run_in_pty({"TERM=xterm"}, kWithoutPixels, last_row, "grab", "", "\x1b[20;4~");
  expect_clean(r, 0);
  ASSERT_TRUE(r.upto_title) << "no title while zelto ran";
  EXPECT_TRUE(r.upto_title->ends_with(
      title("zelto - " + grid + " (4 x 3, 0 to 5) - grab failed: No such file or directory")))
      << testing::PrintToString(r.upto_title->substr(r.upto_title->rfind("\x1b]")));
  EXPECT_EQ(r.upto_title->find("\x1b[?1049l"), std::string::npos);
}

// A file name holds what it likes; in the title none of it may end the
// title's string or start a sequence of its own: not the C1 controls in
// UTF-8 (ST, CSI), nor lone bytes 0x80 to 0x9F, which a terminal of 8-bit
// controls takes as the same, nor a character cut short.
TEST_F(TerminalBytes, FileNameCanNotBreakOutOfTheTitle) {
  CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  struct Case {
    std::string name;
    std::string shown;  // in the title
  };
  const Case cases[] = {
      {"a\xc2\x9c\xc2\x9b" "2J", "a??2J"},
      {"b\x9c\x9b" "2J", "b??2J"},
      {"c\xc2\x9d" "0;x\xc2\x9c", "c?0;x?"},
      {"d\xe2\x82", "d??"},
      {"gr\xc3\xb6\xc3\x9f" "e", "gr\xc3\xb6\xc3\x9f" "e"},
  };
  const std::string values = "4 3\n0 1 2 3\n1 2 3 4\n2 3 4 5\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    std::remove(dir.file("zelto-001.png").c_str());
    grid = dir.write(c.name, values);
    PtyRun r = run_in_pty({"TERM=xterm"}, kWithoutPixels, last_row, "grab", "", "\x1b[20;4~");
    expect_clean(r, 0);
    ASSERT_TRUE(r.upto_title) << "no title while zelto ran";
    size_t start = r.upto_title->rfind("\x1b]2;");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(r.upto_title->substr(start),
              title("zelto - " + dir.file(c.shown) + " (4 x 3, 0 to 5) - saved zelto-001.png"));
    // Nor does anything of the name come after the title.
    std::remove(dir.file(c.name).c_str());
  }
}

// xterm takes no sixel picture wider or higher than its limit, 1000 x 1000
// unless set otherwise, and shows nothing of one: the picture is kept
// within the limit the terminal gives, else within that. At 200 x 60 cells
// of 6 x 13 the whole height would give 1020 x 767 pixels.
TEST_F(TerminalBytes, SixelPictureStaysWithinTheTerminalsLimit) {
  const std::string da1 = "\x1b[?63;1;2;4;6;9;15;22c";
  const winsize vt340 = {60, 200, 1200, 780};
  const TerminalSize terminal = {200, 60, 1200, 780};
  struct Case {
    std::string answer;
    PixelLimit limit;
  };
  const Case cases[] = {
      {"\x1b[?2;0;1000;1000S" + da1, {1000, 1000}},
      {da1, {1000, 1000}},                              // said nothing: xterm's
      {"\x1b[?2;3;0S" + da1, {1000, 1000}},             // failed to say
      {"\x1b[?2;0;640;480S" + da1, {640, 480}},
      {"\x1b[?2;0;4096;4096S" + da1, {4096, 4096}},     // room for the whole height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.answer));
    PtyRun r = run_in_pty({"TERM=xterm"}, vt340, kSixelStart, "key", c.answer);
    expect_clean(r, 0);
    EXPECT_EQ(r.leftover, "");
    size_t start = r.tty.find(kSixelStart);
    ASSERT_NE(start, std::string::npos);
    // The raster attributes: "1;1;width;height.
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(r.tty.c_str() + start + kSixelStart.size(), "\"1;1;%d;%d", &width,
                          &height),
              2);
    EXPECT_LE(width, c.limit.width);
    EXPECT_LE(height, c.limit.height);
    CellBox box = fit_picture(640, 480, terminal, true, c.limit);
    EXPECT_EQ(width, box.columns * 6);
    std::string at =
        "\x1b[" + std::to_string(box.top + 1) + ";" + std::to_string(box.left + 1) + "H";
    EXPECT_NE(r.tty.find(at + kSixelStart), std::string::npos);
  }
  // Where the terminal takes it, the picture has the whole height.
  EXPECT_EQ(fit_picture(640, 480, terminal, true, {4096, 4096}).rows, 59);
}

// tmux takes an APC string, such as the kitty query, for the pane's title,
// which then shows the query while the picture is up; GNU screen does the
// like. Inside either, by TMUX or by the name in TERM, no APC is sent, and
// the picture is sixels or symbols, never kitty's, even where the name says
// kitty.
TEST_F(TerminalBytes, NoKittyStringsInsideAMultiplexer) {
  CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  const std::string tmux = "TMUX=/tmp/tmux-1000/default,4242,0";
  struct Case {
    std::vector<std::string> env;
    std::string answer;
    std::string shown;
  };
  const Case cases[] = {
      {{"TERM=xterm-256color", tmux}, "\x1b[?1;2c", last_row},
      {{"TERM=tmux-256color"}, "\x1b[?1;2c", last_row},
      {{"TERM=screen"}, "\x1b[?1;2c", last_row},
      {{"TERM=screen.xterm-256color"}, "", last_row},  // answers nothing
      {{"TERM=xterm-kitty", tmux}, "", last_row},
      {{"TERM=xterm-kitty", tmux}, "\x1b_Gi=31;OK\x1b\\\x1b[?1;2c", last_row},
      {{"TERM=tmux-256color"}, "\x1b[?1;2;4c", kSixelStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env) + " " + testing::PrintToString(c.answer));
    PtyRun r = run_in_pty(c.env, kWithPixels, c.shown, "key", c.answer);
    expect_clean(r, 0);
    EXPECT_EQ(r.leftover, "");
    EXPECT_TRUE(r.tty.starts_with(kEnter + "\x1b[?2;1;0S" + kDa1Query))
        << testing::PrintToString(r.tty.substr(0, 80));
    EXPECT_EQ(r.tty.find("\x1b_"), std::string::npos);
    EXPECT_NE(r.tty.find(c.shown), std::string::npos);
  }
}

// A terminal that takes no escape sequences, by TERM, is not drawn on: the
// terminal device refuses with the reason, and initgraph reports no
// hardware; the two halting keys are still read from the terminal.
TEST_F(TerminalBytes, TerminalThatTakesNoEscapesIsRefused) {
  struct Case {
    std::vector<std::string> env;
    std::string reason;
  };
  const Case cases[] = {
      {{"ZELTO_DEVICE=terminal", "TERM=dumb"}, "TERM is dumb"},
      {{"ZELTO_DEVICE=terminal", "TERM="}, "TERM is not set"},
      {{"ZELTO_DEVICE=terminal"}, "TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason + " " + testing::PrintToString(c.env));
    PtyRun r = run_in_pty(c.env, kWithPixels, "", "key", "", "xy");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("zelto: can not start the terminal device: " + c.reason + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Graphics error: Graphics hardware not detected\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.tty.find('\x1b'), std::string::npos) << testing::PrintToString(r.tty);
    EXPECT_EQ(r.leftover, "");
    EXPECT_TRUE(same_settings(r.before, r.after));
  }
}

TEST_F(TerminalBytes, NamedDeviceWithoutTerminalCanNotStart) {
  RunResult r = run({ZELTO_PATH, grid}, {"ZELTO_DEVICE=terminal", "TERM=xterm-256color"}, "1\n");
  EXPECT_NE(r.out.find("Graphics error: Graphics hardware not detected\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "zelto: can not start the terminal device: no controlling terminal\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(TerminalBytes, DetectionFindsNoTerminalWithoutOne) {
  RunResult r = run({ZELTO_PATH, grid},
                    {"ZELTO_DEVICE=", "DISPLAY=", "WAYLAND_DISPLAY=", "TERM=xterm-256color"}, "1\n");
  EXPECT_NE(r.out.find("Graphics error: Graphics hardware not detected\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 1);
}

}  // namespace

namespace {

// The terminal's mouse looks around the surface: the wheel zooms in about
// the pointer's cell, a new picture of the view comes, and a double click
// gives the first picture back, byte for byte. Neither, nor a garbled
// report, ends the picture; the key after them does, and the mouse is
// switched off with the rest.
TEST_F(TerminalBytes, MouseZoomsAndADoubleClickGivesTheFirstPictureBack) {
  const std::string zelto_title = "zelto - " + grid + " (4 x 3, 0 to 5)";
  for (const char* term : {"TERM=xterm-256color", "TERM=mlterm"}) {
    SCOPED_TRACE(term);
    const bool sixels = std::string(term) == "TERM=mlterm";
    // The box for the 640 x 480 screen, and the cell at its middle.
    const CellBox box = fit_picture(640, 480, {100, 30, 1000, 600}, sixels,
                                    sixels ? PixelLimit{1000, 1000} : PixelLimit{});
    const std::string middle =
        std::to_string(box.left + box.columns / 2 + 1) + ";" + std::to_string(box.top + box.rows / 2 + 1);
    size_t first_pictures = 0;
    std::string grabbed;
    explore = [&](int master, std::string& tty, pid_t) {
      first_pictures = pictures_in(tty).size();
      const std::string wheel = "\x1b[<64;" + middle + "M" + "\x1b[<0;0;1M\x1b[<200;5;5M\x1b[<0;1;1;1M" +
                                "\x1b[<0;5";
      ASSERT_EQ(write(master, wheel.data(), wheel.size()), static_cast<ssize_t>(wheel.size()));
      usleep(50000);
      // The cut report's rest, well after its start.
      ASSERT_EQ(write(master, ";5m", 3), 3);
      ASSERT_TRUE(read_until(master, tty, [&](const std::string& t) {
        return pictures_in(t).size() > first_pictures && t.find("from the south") != std::string::npos;
      }));
      // Shift+Alt+F9 saves the view as it is shown, at the picture's own
      // dots or pixels, not the screen.
      const size_t grab_from = tty.size();
      ASSERT_EQ(write(master, "\x1b[20;4~", 7), 7);
      ASSERT_TRUE(read_until(master, tty, [&](const std::string& t) {
        return t.find("saved zelto-", grab_from) != std::string::npos &&
               t.find('\a', t.find("saved zelto-", grab_from)) != std::string::npos;
      }));
      const size_t name_at = tty.find("saved ", grab_from) + 6;
      grabbed = tty.substr(name_at, tty.find('\a', name_at) - name_at);
      const std::string twice = "\x1b[<0;" + middle + "M\x1b[<0;" + middle + "m\x1b[<0;" + middle +
                                "M\x1b[<0;" + middle + "m";
      ASSERT_EQ(write(master, twice.data(), twice.size()), static_cast<ssize_t>(twice.size()));
      ASSERT_TRUE(read_until(master, tty, [&](const std::string& t) {
        return pictures_in(t).size() > first_pictures + 1;
      }));
    };
    PtyRun r = run_in_pty({term}, sixels ? kWithPixels : kWithoutPixels,
                          sixels ? kSixelStart : "\xe2\xa3");
    expect_clean(r, 0);
    EXPECT_EQ(r.leftover, "");
    const std::vector<std::string> pictures = pictures_in(r.tty);
    ASSERT_EQ(pictures.size(), first_pictures + 2);
    const std::string& first = pictures[first_pictures - 1];
    const std::string& zoomed = pictures[first_pictures];
    EXPECT_TRUE(zoomed != first);
    EXPECT_TRUE(pictures[first_pictures + 1] == first)
        << pictures[first_pictures + 1].size() << " bytes against " << first.size();
    std::string reason;
    std::optional<Screen> saved = read_png(dir.file(grabbed), &reason);
    ASSERT_TRUE(saved) << grabbed << ": " << reason;
    EXPECT_EQ(saved->width, sixels ? box.columns * 10 : box.columns * 2);
    EXPECT_EQ(saved->height, sixels ? box.rows * 20 : box.rows * 4);
    // The title names the view, as the window's does: braille's 160 dots
    // across the 640 pixels, a quarter more; the sixels' box, 10 pixels a
    // cell, holds the screen once, and the wheel steps to twice. Then the
    // whole again.
    const std::string zoomed_title = sixels ? " - zoom 2.00, from the south, height 1"
                                            : " - zoom 0.31, from the south, height 1";
    const std::string whole_title = sixels ? " - zoom 1.00, from the south, height 1"
                                           : " - zoom 0.25, from the south, height 1";
    EXPECT_NE(r.tty.find(title(zelto_title + zoomed_title)), std::string::npos);
    EXPECT_LT(r.tty.find(title(zelto_title + zoomed_title)),
              r.tty.find(title(zelto_title + whole_title)));
    // Asked for once the picture holds the terminal, off again at the end.
    EXPECT_EQ(count_of(r.tty, kMouseOn), 1u);
    EXPECT_LT(r.tty.find(kQuery), r.tty.find(kMouseOn));
    EXPECT_TRUE(r.tty.ends_with(kMouseOff + kLeave));
    explore = nullptr;
  }
}

// The mouse is switched off on every way out: the key, the signals that
// end the program, and a stop (on again after it goes on).
TEST_F(TerminalBytes, MouseIsSwitchedOffOnEveryWayOut) {
  CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  std::string last_row =
      "\x1b[" + std::to_string(box.top + box.rows) + ";" + std::to_string(box.left + 1) + "H";
  struct Way {
    std::string end;
    int sig;
    int status;
  };
  for (const Way& way : {Way{"key", 0, 0}, Way{"term", SIGTERM, 128 + SIGTERM},
                         Way{"term", SIGINT, 128 + SIGINT}, Way{"term", SIGHUP, 128 + SIGHUP},
                         Way{"term", SIGQUIT, 128 + SIGQUIT}}) {
    SCOPED_TRACE(way.sig);
    end_signal = way.sig;
    PtyRun r = run_in_pty({"TERM=xterm-256color"}, kWithoutPixels, last_row, way.end);
    expect_clean(r, way.status);
    EXPECT_EQ(count_of(r.tty, kMouseOn), 1u);
    EXPECT_EQ(count_of(r.tty, kMouseOff), 1u);
    EXPECT_TRUE(r.tty.ends_with(kMouseOff + kLeave));
  }
  // A stop gives the terminal back with the mouse off, and takes it again
  // with the mouse on; the key then ends it as ever. (The pseudo terminal's
  // process group has no shell to stop to, so it goes straight on.)
  explore = [&](int master, std::string& tty, pid_t zelto) {
    const size_t from = tty.size();
    kill(zelto, SIGTSTP);
    ASSERT_TRUE(read_until(master, tty, [&](const std::string& t) {
      return t.find(kMouseOff + kLeave, from) != std::string::npos &&
             t.find(kEnter + kMouseOn, from) != std::string::npos;
    }));
    EXPECT_LT(tty.find(kMouseOff, from), tty.find(kEnter + kMouseOn, from));
  };
  PtyRun r = run_in_pty({"TERM=xterm-256color"}, kWithoutPixels, last_row);
  expect_clean(r, 0);
  EXPECT_EQ(count_of(r.tty, kMouseOn), 2u);
  EXPECT_EQ(count_of(r.tty, kMouseOff), 2u);
  explore = nullptr;
}

// Where the program can not draw views (a grid with gaps is shown from its
// screen alone), the mouse stays the terminal's own.
// A grid with gaps has its views drawn in pieces, so the mouse explores it
// as any other, and is given back as the picture ends.
TEST_F(TerminalBytes, AGridWithGapsIsExploredToo) {
  grid = dir.write("gaps.csv", "1,2,3\n4,,6\n7,8,9\n");
  PtyRun r = run_in_pty({"TERM=xterm-256color"}, kWithoutPixels, "\x1b[0m\x1b[H\x1b[2J\x1b[");
  expect_clean(r, 0);
  const size_t on = r.tty.find("\x1b[?1002h");
  ASSERT_NE(on, std::string::npos);
  EXPECT_NE(r.tty.find("\x1b[?1006h"), std::string::npos);
  EXPECT_NE(r.tty.find("\x1b[?1002l", on), std::string::npos);
}

// A right drag across turns the terminal's view by the window's dial: on
// from the south through the whole degrees, the title naming them; a
// double click gives the first picture back. A first picture between two
// sides is explored with the mouse as well: a drag up alone keeps its part
// of a degree, and one across turns on from it.
TEST_F(TerminalBytes, RightDragTurnsByDegreesFromAnyFirstPicture) {
  const std::string zelto_title = "zelto - " + grid + " (4 x 3, 0 to 5)";
  const CellBox box = fit_picture(640, 480, {100, 30, 0, 0}, false);
  const int column = box.left + box.columns / 2 + 1, row = box.top + box.rows / 2 + 1;
  auto at = [&](int code, int dx, int dy, char end = 'M') {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column + dx) + ";" +
           std::to_string(row + dy) + end;
  };
  struct Case {
    std::vector<std::string> options;
    std::string drag;       // the reports, from the right button's press
    std::string turned;     // the title's words they give
  };
  // Without the terminal's cell size a cell is 8 pixels across, 16 down:
  // 7 cells on from the south's rest at 0 are 56 pixels, 40 degrees; from
  // 30.5 degrees (the dial at 48), a cell up is a notch higher, and a cell
  // across then 40 degrees.
  const Case cases[] = {
      {{}, at(2, 0, 0) + at(34, 7, 0), " - zoom 0.25, from 40 degrees, height 1"},
      {{"--turn=30.5"}, at(2, 0, 0) + at(34, 0, -1), " - zoom 0.25, from 30.5 degrees, height 1.1"},
      {{"--turn=30.5"}, at(2, 0, 0) + at(34, 1, 0), " - zoom 0.25, from 40 degrees, height 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turned);
    options = c.options;
    size_t first_pictures = 0;
    explore = [&](int master, std::string& tty, pid_t) {
      first_pictures = pictures_in(tty).size();
      const std::string drag = c.drag + at(2, 0, 0, 'm');
      ASSERT_EQ(write(master, drag.data(), drag.size()), static_cast<ssize_t>(drag.size()));
      ASSERT_TRUE(read_until(master, tty, [&](const std::string& t) {
        return pictures_in(t).size() > first_pictures &&
               t.find(title(zelto_title + c.turned)) != std::string::npos;
      }));
      const std::string twice = at(0, 0, 0) + at(0, 0, 0, 'm') + at(0, 0, 0) + at(0, 0, 0, 'm');
      ASSERT_EQ(write(master, twice.data(), twice.size()), static_cast<ssize_t>(twice.size()));
      ASSERT_TRUE(read_until(master, tty, [&](const std::string& t) {
        return pictures_in(t).size() > first_pictures + 1;
      }));
    };
    PtyRun r = run_in_pty({"TERM=xterm-256color"}, kWithoutPixels, "\xe2\xa3");
    expect_clean(r, 0);
    EXPECT_EQ(count_of(r.tty, kMouseOn), 1u);
    EXPECT_TRUE(r.tty.ends_with(kMouseOff + kLeave));
    const std::vector<std::string> pictures = pictures_in(r.tty);
    ASSERT_EQ(pictures.size(), first_pictures + 2);
    const std::string& first = pictures[first_pictures - 1];
    EXPECT_TRUE(pictures[first_pictures] != first);
    EXPECT_TRUE(pictures[first_pictures + 1] == first)
        << pictures[first_pictures + 1].size() << " bytes against " << first.size();
    const std::string first_from = c.options.empty() ? "from the south" : "from 30.5 degrees";
    EXPECT_LT(r.tty.find(title(zelto_title + c.turned)),
              r.tty.find(title(zelto_title + " - zoom 0.25, " + first_from + ", height 1")));
    explore = nullptr;
  }
}

}  // namespace

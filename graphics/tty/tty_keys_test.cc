#include "tty_keys.h"

#include "graphics/testing/pty_fixture.h"
#include "terminal_hold.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(ScanKey, WhereAKeyEnds) {
  struct Case {
    std::string bytes;
    KeyScan scan;
  };
  const Case cases[] = {
      {"a", KeyScan::kWhole},
      {"\x03", KeyScan::kWhole},  // Ctrl-C is a key like any other
      {"\r", KeyScan::kWhole},
      {"\x7f", KeyScan::kWhole},
      // ESC alone waits for what may follow.
      {"\x1b", KeyScan::kMore},
      // CSI: parameter and intermediate bytes go on, a final byte ends it.
      {"\x1b[", KeyScan::kMore},
      {"\x1b[A", KeyScan::kWhole},
      {"\x1b[1", KeyScan::kMore},
      {"\x1b[1;", KeyScan::kMore},
      {"\x1b[1;5", KeyScan::kMore},
      {"\x1b[1;5C", KeyScan::kWhole},
      {"\x1b[15~", KeyScan::kWhole},
      {"\x1b[<0;12;", KeyScan::kMore},
      {"\x1b[ ", KeyScan::kMore},
      {"\x1b[@", KeyScan::kWhole},
      {"\x1b[15\x01", KeyScan::kWhole},  // a byte that can not go on ends it
      // SS3: exactly one byte after the 'O'.
      {"\x1bO", KeyScan::kMore},
      {"\x1bOP", KeyScan::kWhole},
      {"\x1bO5", KeyScan::kWhole},
      // Alt and a key.
      {"\x1bx", KeyScan::kWhole},
      {"\x1b\x1b", KeyScan::kWhole},
      {"\x1b\xc3", KeyScan::kMore},
      {"\x1b\xc3\xa9", KeyScan::kWhole},
      // UTF-8: the lead byte says how many continuation bytes follow.
      {"\xc3", KeyScan::kMore},
      {"\xc3\xa9", KeyScan::kWhole},
      {"\xe2\x82", KeyScan::kMore},
      {"\xe2\x82\xac", KeyScan::kWhole},
      {"\xf0\x9f\x98", KeyScan::kMore},
      {"\xf0\x9f\x98\x80", KeyScan::kWhole},
      {"\xe2" "a", KeyScan::kWhole},  // broken where a byte is no continuation
      {"\x80", KeyScan::kWhole},      // a stray continuation byte
      {"\xc0", KeyScan::kWhole},      // never a lead byte
      {"\xff", KeyScan::kWhole},
      // An APC string, as terminals answer, is read to its terminator.
      {"\x1b_", KeyScan::kMore},
      {"\x1b_Gi=31;OK", KeyScan::kMore},
      {"\x1b_Gi=31;OK\x1b", KeyScan::kMore},
      {"\x1b_Gi=31;OK\x1b\\", KeyScan::kWhole},
      {"\x1b_Gi=31;OK\a", KeyScan::kWhole},
      // A mouse report goes on through its parameters to M or m.
      {"\x1b[<", KeyScan::kMore},
      {"\x1b[<64;10;5", KeyScan::kMore},
      {"\x1b[<64;10;5M", KeyScan::kWhole},
      {"\x1b[<0;1;1m", KeyScan::kWhole},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(scan_key(bytes), c.scan) << testing::PrintToString(c.bytes);
  }
}

TEST(MouseReport, SgrReportsAndTheirNearMisses) {
  using B = MouseButton;
  struct Case {
    std::string key;
    std::optional<MouseReport> report;
  };
  auto at = [](B button, int column, int row) {
    MouseReport r;
    r.button = button;
    r.column = column;
    r.row = row;
    return r;
  };
  auto with = [](MouseReport r, auto change) {
    change(r);
    return r;
  };
  const Case cases[] = {
      // Pressed and let go, each button; cells counted from 1 in the report.
      {"\x1b[<0;1;1M", at(B::kLeft, 0, 0)},
      {"\x1b[<1;80;24M", at(B::kMiddle, 79, 23)},
      {"\x1b[<2;300;9999M", at(B::kRight, 299, 9998)},
      {"\x1b[<0;5;7m", with(at(B::kLeft, 4, 6), [](MouseReport& r) { r.pressed = false; })},
      // Dragged: the button held and the move bit; moved with none held.
      {"\x1b[<32;6;7M", with(at(B::kLeft, 5, 6), [](MouseReport& r) { r.moved = true; })},
      {"\x1b[<34;6;7M", with(at(B::kRight, 5, 6), [](MouseReport& r) { r.moved = true; })},
      {"\x1b[<35;6;7M", with(at(B::kNone, 5, 6), [](MouseReport& r) { r.moved = true; })},
      // The wheel, four ways.
      {"\x1b[<64;10;5M", at(B::kWheelUp, 9, 4)},
      {"\x1b[<65;10;5M", at(B::kWheelDown, 9, 4)},
      {"\x1b[<66;10;5M", at(B::kWheelLeft, 9, 4)},
      {"\x1b[<67;10;5M", at(B::kWheelRight, 9, 4)},
      // Modifiers.
      {"\x1b[<68;10;5M", with(at(B::kWheelUp, 9, 4), [](MouseReport& r) { r.shift = true; })},
      {"\x1b[<73;10;5M", with(at(B::kWheelDown, 9, 4), [](MouseReport& r) { r.alt = true; })},
      {"\x1b[<16;2;3M", with(at(B::kLeft, 1, 2), [](MouseReport& r) { r.ctrl = true; })},
      {"\x1b[<62;2;3M", with(at(B::kRight, 1, 2), [](MouseReport& r) {
         r.shift = r.alt = r.ctrl = r.moved = true;
       })},
      // Garbled, cut short, or not a report at all.
      {"\x1b[<0;1;1", std::nullopt},
      {"\x1b[<0;1M", std::nullopt},
      {"\x1b[<0;1;1;1M", std::nullopt},
      {"\x1b[<;1;1M", std::nullopt},
      {"\x1b[<0;0;1M", std::nullopt},  // no cell 0
      {"\x1b[<0;1;0M", std::nullopt},
      {"\x1b[<0;1;1x", std::nullopt},
      {"\x1b[<0;a;1M", std::nullopt},
      {"\x1b[<0;12345;1M", std::nullopt},  // beyond any terminal
      {"\x1b[<128;1;1M", std::nullopt},    // buttons 8 to 11
      {"\x1b[0;1;1M", std::nullopt},       // no '<': another sequence
      {"\x1b[M !!", std::nullopt},         // the old X10 form is not asked for
      {"\x1b[<", std::nullopt},
      {"q", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mouse_report(c.key), c.report) << testing::PrintToString(c.key);
}

TEST(MouseReport, AnyReportWellFormedOrNotIsAMouseKey) {
  for (std::string key : {"\x1b[<0;1;1M", "\x1b[<0;1;1", "\x1b[<0;a;1M", "\x1b[<"})
    EXPECT_TRUE(is_mouse_key(key)) << testing::PrintToString(key);
  for (std::string key : {"\x1b[A", "\x1b[20;4~", "\x1b", "<", "\x1b[0;1;1M"})
    EXPECT_FALSE(is_mouse_key(key)) << testing::PrintToString(key);
}

// Shift+Alt+F9 in the forms terminals send it, and its near misses.
TEST(PictureKey, TheGrabAmongOtherKeys) {
  struct Case {
    std::string key;
    PictureKey meaning;
  };
  const Case cases[] = {
      {"\x1b[20;4~", PictureKey::kGrab},    // xterm, tmux, and kitty's protocol
      {"\x1b[20;68~", PictureKey::kGrab},   // kitty's, with Caps Lock on
      {"\x1b[20;132~", PictureKey::kGrab},  // with Num Lock on
      {"\x1b[20;196~", PictureKey::kGrab},  // with both
      {"\x1b[20;4:1~", PictureKey::kGrab},  // kitty's, pressed
      {"\x1b[20;4:2~", PictureKey::kNone},  // held
      {"\x1b[20;4:3~", PictureKey::kNone},  // let go
      {"\x1b[20;68:3~", PictureKey::kNone},
      // Other modifiers of F9 are other keys.
      {"\x1b[20~", PictureKey::kEnd},
      {"\x1b[20;2~", PictureKey::kEnd},   // Shift
      {"\x1b[20;3~", PictureKey::kEnd},   // Alt
      {"\x1b[20;8~", PictureKey::kEnd},   // Ctrl as well
      {"\x1b[20;12~", PictureKey::kEnd},  // Super as well
      {"\x1b[20;36~", PictureKey::kEnd},  // Meta as well
      {"\x1b[20;1~", PictureKey::kEnd},
      {"\x1b[20;0~", PictureKey::kEnd},
      // So are other function keys with the same modifiers.
      {"\x1b[21;4~", PictureKey::kEnd},   // F10
      {"\x1b[2;4~", PictureKey::kEnd},    // Insert
      {"\x1b[120;4~", PictureKey::kEnd},
      {"\x1b[1;4P", PictureKey::kEnd},    // F1
      // Broken or strange forms.
      {"\x1b[20;~", PictureKey::kEnd},
      {"\x1b[20;4", PictureKey::kEnd},
      {"\x1b[20;4;~", PictureKey::kEnd},
      {"\x1b[20;4:~", PictureKey::kEnd},
      {"\x1b[20;4:4~", PictureKey::kEnd},
      {"\x1b[20;4:1:1~", PictureKey::kEnd},
      {"\x1b[20;00004~", PictureKey::kEnd},  // longer than any modifiers
      {"\x1b[20;4u", PictureKey::kEnd},
      {"\x1bO20;4~", PictureKey::kEnd},
      {"\x1b\x1b[20;4~", PictureKey::kEnd},
      {"q", PictureKey::kEnd},
      {"~", PictureKey::kEnd},
      {"\x1b", PictureKey::kEnd},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture_key(c.key), c.meaning) << testing::PrintToString(c.key);
}

// The pseudo-terminal, with a reader that waits on it in a child process.
class Pty : public PtyFixture {
 protected:
  // Starts a reader in a child process and waits for it to set the
  // terminal for the wait, so that keys typed from now on meet those
  // settings rather than the ones from before.
  pid_t start_waiting_reader(int result_fd) {
    pid_t child = fork();
    if (child == 0) {
      // A group of its own, its parent in the same session: not an orphaned
      // group, whose stop signals the system would drop, however the tests
      // were started.
      setpgid(0, 0);
      int key = read_key(slave);
      _exit(write(result_fd, &key, sizeof key) == sizeof key ? 0 : 1);
    }
    termios during{};
    do {
      usleep(1000);
      if (tcgetattr(slave, &during) != 0)
        break;
    } while (during.c_lflag & ICANON);
    return child;
  }
};

TEST_F(Pty, OneKeyAndTheSettingsBack) {
  struct sigaction caught_before {};
  struct sigaction caught_after {};
  sigaction(SIGINT, nullptr, &caught_before);
  type("q");
  EXPECT_EQ(read_key(slave), 'q');
  expect_settings_as_before();
  sigaction(SIGINT, nullptr, &caught_after);
  EXPECT_EQ(caught_after.sa_handler, caught_before.sa_handler);  // caught only during the wait
  EXPECT_NE(before.c_lflag & ICANON, 0u);  // the reader really had to change them
}

TEST_F(Pty, KeyTypedAheadIsKeptForTheNextRead) {
  type("ab");
  EXPECT_EQ(read_key(slave), 'a');
  EXPECT_EQ(read_key(slave), 'b');
}

TEST_F(Pty, SequencesCountAsOneKey) {
  struct Case {
    std::string key;
    int first;
  };
  const Case cases[] = {
      {"\x1b[A", 0x1b},       {"\x1b[1;5C", 0x1b}, {"\x1bOP", 0x1b}, {"\x1bx", 0x1b},
      {"\xc3\xa9", 0xc3},     {"\x1b[15~", 0x1b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    type(c.key + "z");
    EXPECT_EQ(read_key(slave), c.first);
    EXPECT_EQ(read_key(slave), 'z');
  }
  expect_settings_as_before();
}

// Keys typed while the reader waits: signal keys arrive as ordinary bytes.
TEST_F(Pty, KeysTypedDuringTheWait) {
  // A letter, then Ctrl-C, Ctrl-Backslash, Ctrl-Z, Ctrl-V, and Ctrl-S and
  // Ctrl-Q, which stop and start the output where flow control is on.
  for (int key : {0x78, 0x03, 0x1c, 0x1a, 0x16, 0x13, 0x11}) {
    SCOPED_TRACE(key);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t child = start_waiting_reader(result[1]);
    ASSERT_GT(child, 0);
    type(std::string(1, static_cast<char>(key)));
    pollfd answered{result[0], POLLIN, 0};
    if (poll(&answered, 1, 60000) != 1) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      FAIL() << "the key never reached the reader";
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    int got = -2;
    EXPECT_EQ(read(result[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
    EXPECT_EQ(got, key);
    close(result[0]);
    close(result[1]);
  }
  expect_settings_as_before();
}

// A report whose bytes come in two reads, further apart than a key's bytes
// may be, is still one report, and the key after it stays a key of its own.
TEST_F(Pty, MouseReportSplitAcrossReadsIsOneKey) {
  TerminalHold hold(slave);
  ASSERT_TRUE(hold.take());
  type("\x1b[<64;1");
  std::thread rest([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kKeyFollowMs * 5));
    type("2;7M");
    type("q");
  });
  const std::string report = read_raw_key_bytes(slave);
  rest.join();
  EXPECT_EQ(report, "\x1b[<64;12;7M");
  ASSERT_TRUE(mouse_report(report));
  EXPECT_EQ(mouse_report(report)->column, 11);
  EXPECT_EQ(read_raw_key_bytes(slave), "q");
  hold.give_back();
  expect_settings_as_before();
}

// Reports one after another, as a drag sends them, each a key of its own.
TEST_F(Pty, MouseReportsInARowAreKeysOfTheirOwn) {
  TerminalHold hold(slave);
  ASSERT_TRUE(hold.take());
  type("\x1b[<32;5;5M\x1b[<32;6;5M\x1b[<0;6;5m");
  EXPECT_EQ(read_raw_key_bytes(slave), "\x1b[<32;5;5M");
  EXPECT_EQ(read_raw_key_bytes(slave), "\x1b[<32;6;5M");
  EXPECT_EQ(read_raw_key_bytes(slave), "\x1b[<0;6;5m");
}

TEST_F(Pty, LoneEscapeIsAKey) {
  type("\x1b");
  EXPECT_EQ(read_key(slave), 0x1b);
  type("z");
  EXPECT_EQ(read_key(slave), 'z');
}

TEST_F(Pty, HangUpEndsTheWait) {
  close(master);
  master = -1;
  EXPECT_EQ(read_key(slave), -1);
}

TEST(ReadKey, NoTerminalNoKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  EXPECT_EQ(read_key(fds[0]), -1);
  close(fds[0]);
  close(fds[1]);
}

TEST(ReadTerminalKey, WithoutControllingTerminalReturnsAtOnce) {
  EXPECT_EXIT(
      {
        setsid();  // a new session has no controlling terminal
        std::exit(read_terminal_key() == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A signal during the wait puts the terminal's settings back, then ends the
// process as the signal does.
TEST_F(Pty, SignalDuringTheWaitRestoresTheTerminal) {
  pid_t child = start_waiting_reader(-1);
  ASSERT_GT(child, 0);
  termios during{};
  ASSERT_EQ(tcgetattr(slave, &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_cc[VMIN], 1);
  EXPECT_EQ(during.c_cc[VTIME], 0);

  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  expect_settings_as_before();
}

// Stopped during the wait, the reader has given the terminal back; once
// continued it sets it for the wait again, so that the key neither echoes
// nor needs a line end.
TEST_F(Pty, StopDuringTheWaitGivesTheTerminalBackUntilContinued) {
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t child = start_waiting_reader(result[1]);
  ASSERT_GT(child, 0);
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  expect_settings_as_before();

  kill(child, SIGCONT);
  termios during{};
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // a hang guard
  do {
    usleep(1000);
    ASSERT_EQ(tcgetattr(slave, &during), 0);
  } while ((during.c_lflag & ICANON) && std::chrono::steady_clock::now() < limit);
  EXPECT_EQ(during.c_lflag & (ECHO | ISIG | IEXTEN), 0u);
  type("k");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  int got = -2;
  EXPECT_EQ(read(result[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
  EXPECT_EQ(got, 'k');
  close(result[0]);
  close(result[1]);
  expect_settings_as_before();
}

}  // namespace

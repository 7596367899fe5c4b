#include "terminal_query.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ReadReplies, WhatTheTerminalAnswered) {
  struct Case {
    std::string bytes;
    TerminalReplies replies;
  };
  const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
  const Case cases[] = {
      {"", {}},
      // xterm as a VT340, foot, and xterm as itself.
      {"\x1b[?63;1;2;4;6;9;15;22c", {true, true, false, ""}},
      {"\x1b[?62;4;22c", {true, true, false, ""}},
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {true, false, false, ""}},
      // 4 among others only: 14, 40 and 24 are other attributes.
      {"\x1b[?14;40;24c", {true, false, false, ""}},
      {"\x1b[?4c", {true, true, false, ""}},
      {"\x1b[?c", {true, false, false, ""}},
      // Kitty answers its query first, then DA1.
      {kitty_ok + "\x1b[?62;c", {true, false, true, ""}},
      {kitty_ok + "\x1b[?62;4c", {true, true, true, ""}},
      {"\x1b_Gi=31;OK\a\x1b[?62c", {true, false, true, ""}},
      // An error, or an answer for another image, is no kitty.
      {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", {true, false, false, ""}},
      {"\x1b_Gi=7;OK\x1b\\\x1b[?62c", {true, false, false, ""}},
      // Not whole yet: more is awaited.
      {"\x1b[?62;4", {false, false, false, "\x1b[?62;4"}},
      {kitty_ok, {false, false, true, ""}},
      // Keys typed ahead of the answers, and after them, are kept in order.
      {"q\x1b[A" + kitty_ok + "\x1b[?62c" + "z", {true, false, true, "q\x1b[Az"}},
      {"abc", {false, false, false, "abc"}},
      // The largest sixel picture, where the terminal says (xterm's answer
      // comes before DA1, as asked); a failure or another item says nothing.
      {"\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c", {true, true, false, "", 1000, 1000}},
      {"\x1b[?2;0;1920;1080S\x1b[?62;4c", {true, true, false, "", 1920, 1080}},
      {"\x1b[?2;3;0S\x1b[?62;4c", {true, true, false, ""}},
      {"\x1b[?2;1;0S\x1b[?62;4c", {true, true, false, ""}},
      {"\x1b[?1;0;256S\x1b[?62;4c", {true, true, false, ""}},
      {"\x1b[?2;0;0;0S\x1b[?62;4c", {true, true, false, ""}},
      {"\x1b[?2;0;800S\x1b[?62;4c", {true, true, false, ""}},
      // A number too large to hold is as good as no limit.
      {"\x1b[?2;0;99999999999999999999;600S\x1b[?62;4c",
       {true, true, false, "", 1000000, 600}},
      {"q" + kitty_ok + "\x1b[?2;0;640;480S\x1b[?62c", {true, false, true, "q", 640, 480}},
      {"\x1b[?2;0;640;480S", {false, false, false, "", 640, 480}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_replies(c.bytes), c.replies) << testing::PrintToString(c.bytes);
}

TEST(IsTerminalReply, AnswersAreNoKeys) {
  EXPECT_TRUE(is_terminal_reply("\x1b[?62;4;22c"));
  EXPECT_TRUE(is_terminal_reply("\x1b_Gi=31;OK\x1b\\"));
  EXPECT_TRUE(is_terminal_reply("\x1b_Gi=31;EINVAL:bad\a"));
  EXPECT_TRUE(is_terminal_reply("\x1b[?2;0;1000;1000S"));
  EXPECT_TRUE(is_terminal_reply("\x1b[?2;3;0S"));
  for (const char* key : {"", "c", "\x1b", "\x1b[c", "\x1b[A", "\x1b[20;4~", "\x1b_", "\x1b[?62;4", "\x1b[2S", "\x1b[?2;0;1000"})
    EXPECT_FALSE(is_terminal_reply(key)) << testing::PrintToString(key);
}

TEST(GraphicsQuery, TheKittyQueryOnlyWhereAsked) {
  EXPECT_EQ(graphics_query(true),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[c");
  EXPECT_EQ(graphics_query(false), "\x1b[?2;1;0S\x1b[c");
}

}  // namespace

/*
 * Runs parse_options on short word lists and checks the fields, the file and the error line that
 * come out. Most tests are tables: each case goes through parse, which supplies the program name,
 * and file_of makes a file that was not given comparable as text. Together they fix the two ways
 * of writing a value, the limits of the numbers, which word ends the options, and what happens
 * when options repeat, conflict or cannot be taken.
 */
#include "options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

Options parse(std::vector<const char*> words) {
  // parse_options starts at argv[1], so a program name has to stand in front or the first word
  // under test would be skipped.
  words.insert(words.begin(), "zelto");
  return parse_options(static_cast<int>(words.size()), words.data());
}

// The marker keeps a missing file apart from an empty file name, which is a case of its own below.
std::string file_of(const Options& options) { return options.file ? *options.file : "(none)"; }

TEST(Options, EachOptionInBothForms) {
  // Both lists must give the same options: the first joins name and value with an equals sign, the
  // second puts the value in the next word.
  for (const std::vector<const char*>& words :
       std::vector<std::vector<const char*>>{
           {"--height=0.25", "--rows=80", "--scale=0.5", "--device=png:a.png", "--size=800x600",
            "--format=gdal", "--band=3", "grid.dat"},
           {"--height", "0.25", "--rows", "80", "--scale", "0.5", "--device", "png:a.png",
            "--size", "800x600", "--format", "gdal", "--band", "3", "grid.dat"}}) {
    Options o = parse(words);
    EXPECT_EQ(o.error, "");
    // 0.25 and 0.5 are exact in binary, so comparing the floats for equality is sound.
    EXPECT_EQ(o.height, 0.25f);
    EXPECT_EQ(o.rows, 80);
    EXPECT_EQ(o.scale, 0.5f);
    EXPECT_EQ(o.scale_text, "0.5");
    EXPECT_EQ(o.device, "png:a.png");
    EXPECT_EQ(o.size, "800x600");
    EXPECT_EQ(o.format, "gdal");
    EXPECT_EQ(o.band, 3);
    EXPECT_EQ(file_of(o), "grid.dat");
    EXPECT_EQ(o.info, Options::Info::kNone);
  }
}

TEST(Options, NoneGivenLeavesEverythingUnset) {
  Options o = parse({"grid.dat"});
  EXPECT_EQ(o.error, "");
  EXPECT_FALSE(o.height || o.rows || o.scale || o.device || o.size || o.format || o.band);
  EXPECT_EQ(file_of(o), "grid.dat");
}

TEST(Options, ValuesAtAndBeyondTheirLimits) {
  // The refusals come about in different ways: 32768 is outside the range, 99999999999 does not
  // fit an int, "2.5" leaves text behind the number, " 1" does not begin with one, and nan is a
  // number but not finite.
  struct Case {
    const char* word;
    bool taken;
  } cases[] = {
      {"--height=0", true},      {"--height=1", true},      {"--height=100", true},
      {"--height=1e2", true},    {"--height=.5", true},     {"--height=100.01", false},
      {"--height=-0.1", false},  {"--height=nan", false},   {"--height=inf", false},
      {"--height=1x", false},    {"--height= 1", false},    {"--rows=1", true},
      {"--rows=32767", true},    {"--rows=0", false},       {"--rows=32768", false},
      {"--rows=-3", false},      {"--rows=+3", false},      {"--rows=2.5", false},
      {"--rows=99999999999", false},
      {"--scale=-1", true},      {"--scale=2.25e15", true}, {"--scale=0", false},
      {"--scale=1e16", false},   {"--scale=1e-39", false},  {"--scale=one", false},
      {"--band=1", true},        {"--band=0", false},       {"--band=2147483648", false},
      {"--format=anything at all", true},
      {"--from=east", true},     {"--from=up", false},      {"--from=East", false},
      {"--turn=30", true},       {"--turn=-45.5", true},    {"--turn=+90", true},
      {"--turn=1e3", true},      {"--turn=0", true},        {"--turn=nan", false},
      {"--turn=inf", false},     {"--turn=1e400", false},   {"--turn=30deg", false},
      {"--turn=+-3", false},     {"--turn=+", false},       {"--turn=", false},
      {"--rows=", false},        {"--device=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Options o = parse({c.word, "grid.dat"});
    // An empty error is how parse_options says that the value was taken, so one comparison covers
    // both outcomes.
    EXPECT_EQ(o.error.empty(), c.taken) << o.error;
    if (!c.taken) {
      // rfind with position 0 can match only at the start, so this asks that the error begin with
      // the refused word.
      EXPECT_EQ(o.error.rfind(c.word, 0), 0u) << "the line names the word: " << o.error;
    }
    // The file is found after a refused value too, since parsing goes on past it.
    EXPECT_EQ(file_of(o), "grid.dat");
  }
  // 0.3 has no exact float; the literal and the parsed text must round to the same neighbour.
  EXPECT_EQ(parse({"--height=0.3"}).height, 0.3f);  // the float nearest the text
  EXPECT_EQ(parse({"--scale=1e0"}).scale_text, "1e0");
  EXPECT_EQ(parse({"--turn=-45.5"}).turn, -45.5);  // as given: brought round where it is drawn
  // In the two-word form the value may carry a sign, as only a word beginning with two dashes is
  // turned away.
  EXPECT_EQ(parse({"--turn", "+90", "g"}).turn, 90.0);
}

TEST(Options, WhatCanNotBeTakenIsNamed) {
  // The error starts with the word as typed. When the value was a word of its own both are shown,
  // as in "--rows many"; when the next word is itself an option, it is left for the loop and the
  // name stands alone.
  struct Case {
    std::vector<const char*> words;
    std::string error;
  } cases[] = {
      {{"--colour=red", "g"}, "--colour=red: no such option"},
      {{"--rows", "many", "g"}, "--rows many: the rows are a whole number from 1 to 32767"},
      {{"--rows"}, "--rows: a value must follow"},
      {{"--rows", "--height=2", "g"}, "--rows: a value must follow"},
      {{"--help=yes", "g"}, "--help=yes: this option takes no value"},
      {{"--rows=", "g"}, "--rows=: the value is empty"},
      {{"--turn=30deg", "g"},
       "--turn=30deg: the turn is a number of degrees, 0 from the south, 90 from the east"},
      // Two ways of saying where the grid is seen from: neither wins.
      {{"--from=east", "--turn=30", "g"}, "--turn: --from names the side already: give one of the two"},
      {{"--turn=90", "--from", "east", "g"}, "--turn: --from names the side already: give one of the two"},
      // The first of several is the one named.
      {{"--rows=0", "--height=-1", "g"}, "--rows=0: the rows are a whole number from 1 to 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse(c.words).error, c.error);
  }
}

// The options that take no value: each sets its flag alone, a value is
// refused, and the word after one is not taken as its value.
TEST(Options, FlagsWithoutValues) {
  // In the case with "--", the word --lines comes after the end of the options, so it names the
  // file and the flag stays false.
  struct Case {
    std::vector<const char*> words;
    bool lines, smooth;
    std::string file, error;
  } cases[] = {
      {{"--lines", "g"}, true, false, "g", ""},
      {{"--smooth", "g"}, false, true, "g", ""},
      {{"--smooth", "--lines", "g"}, true, true, "g", ""},
      {{"--smooth", "--", "--lines"}, false, true, "--lines", ""},
      {{"g"}, false, false, "g", ""},
      {{"--smooth=yes", "g"}, false, false, "g", "--smooth=yes: this option takes no value"},
      {{"--smooth=", "g"}, false, false, "g", "--smooth=: this option takes no value"},
      {{"--smoother", "g"}, false, false, "g", "--smoother: no such option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    const Options o = parse(c.words);
    EXPECT_EQ(o.lines, c.lines);
    EXPECT_EQ(o.smooth, c.smooth);
    EXPECT_EQ(file_of(o), c.file);
    EXPECT_EQ(o.error, c.error);
  }
}

TEST(Options, TheLaterOfTwoWins) {
  // The forms are mixed on purpose: a repeated option overwrites the field, however either of the
  // two was written.
  Options o = parse({"--rows=10", "--height", "2", "--rows", "20", "--height=0.5", "g"});
  EXPECT_EQ(o.rows, 20);
  EXPECT_EQ(o.height, 0.5f);
}

TEST(Options, WhereTheOptionsEndAndWhichWordIsTheFile) {
  // The words after the options are not examined, so "a.dat --rows=5" takes --rows=5 as the file
  // and leaves the rows unset.
  struct Case {
    std::vector<const char*> words;
    std::string file;
    bool rows_set;
  } cases[] = {
      {{}, "(none)", false},
      {{"--rows=5"}, "(none)", true},
      {{"--"}, "(none)", false},
      {{"--", "--rows=5"}, "--rows=5", false},          // a file of that name
      {{"--rows=5", "--", "--help"}, "--help", true},    // as is this
      {{"./--help"}, "./--help", false},
      {{"-h"}, "-h", false},                             // one dash is a file's name
      {{""}, "", false},
      {{"a.dat", "b.dat"}, "b.dat", false},              // the last word, as it always was
      {{"a.dat", "--rows=5"}, "--rows=5", false},        // options stand before the file
      {{"--rows=5", "a.dat", "b.dat"}, "b.dat", true},
      {{"--scale", "-1", "g"}, "g", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Options o = parse(c.words);
    // None of these lists is an error, not even the one without words: a missing file shows only
    // as an unset field.
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(file_of(o), c.file);
    EXPECT_EQ(o.rows.has_value(), c.rows_set);
  }
}

TEST(Options, HelpAndVersionAnywhereBeforeTheEnd) {
  using Info = Options::Info;
  // The first of --help and --version is kept. An unknown option before it does not hide it, but
  // "--" or a file name does, because the options have ended by then.
  struct Case {
    std::vector<const char*> words;
    Info info;
  } cases[] = {
      {{"--help"}, Info::kHelp},
      {{"--version"}, Info::kVersion},
      {{"--rows=5", "--help", "g"}, Info::kHelp},
      {{"--version", "--help"}, Info::kVersion},
      {{"--colour=red", "--help"}, Info::kHelp},  // with an error beside it too
      {{"--", "--help"}, Info::kNone},
      {{"g", "--help"}, Info::kNone},
      {{"./--help"}, Info::kNone},
  };
  for (const Case& c : cases) {
    // The number of words marks the failing case in the output, though several cases share the
    // same count.
    SCOPED_TRACE(c.words.size());
    EXPECT_EQ(parse(c.words).info, c.info);
  }
}

}  // namespace

/*
 * Tests the CSV reader at three levels: the separator and cell functions alone, matrices in memory
 * read through csv_from_bytes, and a file and a pipe opened by open_csv. The in-memory cases go
 * through the read helper, whose result holds the outcome, shape, values and reason, and
 * expect_values compares it with the grid wanted. Tables hold the variety of inputs, and their
 * loops set a trace so that a failure names its case. The last tests cover the size limits and
 * reading on several threads.
 */
#include "csv_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "csv_cells.h"
#include "grid_format.h"
#include "raster_read.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;

const float kNoValue = std::numeric_limits<float>::quiet_NaN();

using Read = ReadRaster;

Read read(const std::string& text) { return read_raster(csv_from_bytes, text); }

// Equal, a NaN matching a NaN.
void expect_values(const Read& r, int rows, int columns, const std::vector<float>& values) {
  // An ASSERT leaves only this function, so the calling test goes on with its next case. The one
  // on the sizes guards the loop, which indexes r.values by the wanted count.
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.rows, rows);
  EXPECT_EQ(r.columns, columns);
  ASSERT_EQ(r.values.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // EXPECT_EQ would fail on two NaNs, since a NaN is unequal even to itself.
    if (std::isnan(values[i]))
      EXPECT_TRUE(std::isnan(r.values[i])) << i;
    else
      EXPECT_EQ(r.values[i], values[i]) << i;
  }
}

TEST(CsvSource, MatricesInTheirManyShapes) {
  struct Case {
    std::string text;
    int rows, columns;
    std::vector<float> values;
  };
  const std::vector<float> six = {1, 2, 3, 4, 5, 6};
  // Whether a line of one tab is a row depends on the separator. After "1,2" it is blank and
  // dropped at the end; after "1\t2" it is a row of two empty cells. As the first line it makes
  // the file tab-separated and is itself the first row. The value -3.40282356e38 lies just within
  // the range that rounds to the largest float, so it is still a number.
  const Case cases[] = {
      {"1,2,3\n4,5,6\n", 2, 3, six},
      {"1,2,3\n4,5,6", 2, 3, six},                   // no final line end
      {"1,2,3\r\n4,5,6\r\n", 2, 3, six},             // CR LF
      {"1;2;3\n4;5;6\n", 2, 3, six},
      {"1\t2\t3\n4\t5\t6\n", 2, 3, six},
      {" 1 , 2,3 \n\t4,5\t, 6\n", 2, 3, six},        // blanks around cells
      {"1\t 2 \t3\n4\t5\t6\n", 2, 3, six},           // spaces around tab-separated cells
      {"x,y,z\n1,2,3\n4,5,6\n", 2, 3, six},          // a row of names
      {"\"a\",\"b, c\",\"d\"\"\"\n1,2,3\n4,5,6\n", 2, 3, six},  // quoted names
      {"depth,1,2\n1,2,3\n4,5,6\n", 2, 3, six},      // one name is enough
      {"\n  \n1,2,3\n4,5,6\n\n \r\n\n", 2, 3, six},  // blank lines before and after
      {"\xEF\xBB\xBF" "1,2,3\n4,5,6\n", 2, 3, six},  // a byte order mark
      {"\"1\",\" 2 \", \"3\"\n4,5,6\n", 2, 3, six},  // quoted numbers
      {"1,,3\n,5, \n", 2, 3, {1, kNoValue, 3, kNoValue, 5, kNoValue}},
      {"nan,NaN,NA\n-nan,\"\",4\n", 2, 3, {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, 4}},
      {",,\n,,\n", 2, 3, {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue}},
      {"7\n", 1, 1, {7}},
      {"7", 1, 1, {7}},
      {"1\n\n3\n", 3, 1, {1, kNoValue, 3}},          // a blank line between rows of one cell
      // Tabs make a line blank only where they do not separate.
      {"1,2\n\t \n\t\n", 1, 2, {1, 2}},
      {"1\t2\n\t\n\n", 2, 2, {1, 2, kNoValue, kNoValue}},
      {"\t\n1\t2\n", 2, 2, {kNoValue, kNoValue, 1, 2}},
      // Numbers as the text grid writes them.
      {"-0.5,.25,3.,+7\n1e-3,-2E+2,0.1,1e-50\n", 2, 4,
       {-0.5f, 0.25f, 3, 7, 1e-3f, -200, 0.1f, 0.0f}},
      {"3.4028235e38,-3.40282356e38,1e-45,1.17549435e-38\n", 1, 4,
       {3.4028235e38f, -3.4028235e38f, 1e-45f, 1.17549435e-38f}},
      // Semicolons and commas on one line: semicolons separate, and a cell
      // that is not a number makes the first line a row of names.
      {"\"1,5\";2\n3;4\n", 1, 2, {3, 4}},
      // A tab wins over semicolons.
      {"1\t2\n3\t4\n", 2, 2, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // PrintToString escapes tabs and line ends, so the trace shows which blanks the case holds.
    SCOPED_TRACE(testing::PrintToString(c.text));
    expect_values(read(c.text), c.rows, c.columns, c.values);
  }
}

// A separator within double quotes does not count, and a line with none of the three, such as
// "17", falls back to the comma.
TEST(CsvSource, SeparatorOfTheFirstLine) {
  EXPECT_EQ(choose_separator("1,2,3"), ',');
  EXPECT_EQ(choose_separator("1;2;3"), ';');
  EXPECT_EQ(choose_separator("1,5;2,5"), ';');
  EXPECT_EQ(choose_separator("1,2\t3;4"), '\t');
  EXPECT_EQ(choose_separator("\"a;b\",c"), ',');
  EXPECT_EQ(choose_separator("\"a\tb\";c"), ';');
  EXPECT_EQ(choose_separator("17"), ',');
}

TEST(CsvSource, CellValues) {
  struct Case {
    const char* text;
    CellValue kind;
    float value;
  };
  // The value column counts for kNumber only. 3.4028236e38 is past the point where rounding still
  // gives the largest float, so it is beyond. "1e" and "1e+" fail because from_chars stops after
  // the 1, leaving text over.
  const Case cases[] = {
      {"0", CellValue::kNumber, 0},        {"-0", CellValue::kNumber, -0.0f},
      {"+1.5", CellValue::kNumber, 1.5f},  {"1e5", CellValue::kNumber, 1e5f},
      {"1E-5", CellValue::kNumber, 1e-5f}, {"00012", CellValue::kNumber, 12},
      {".5e+1", CellValue::kNumber, 5},    {"1e-400", CellValue::kNumber, 0},
      {"-1e-400", CellValue::kNumber, -0.0f},
      {"0.000000000000000000000000000000000000000000000001", CellValue::kNumber, 0},
      {"", CellValue::kNoValue, 0},        {"nan", CellValue::kNoValue, 0},
      {"NAN", CellValue::kNoValue, 0},     {"+NaN", CellValue::kNoValue, 0},
      {"NA", CellValue::kNoValue, 0},      {"1e39", CellValue::kBeyond, 0},
      {"-1e39", CellValue::kBeyond, 0},    {"3.4028236e38", CellValue::kBeyond, 0},
      {"1e400", CellValue::kBeyond, 0},    {"1000000000000000000000000000000000000000",
                                            CellValue::kBeyond, 0},
      {"inf", CellValue::kBeyond, 0},      {"-Infinity", CellValue::kBeyond, 0},
      {"1e", CellValue::kNotNumber, 0},    {"1e+", CellValue::kNotNumber, 0},
      {".", CellValue::kNotNumber, 0},     {"-", CellValue::kNotNumber, 0},
      {"+-1", CellValue::kNotNumber, 0},   {"--1", CellValue::kNotNumber, 0},
      {"1.5.2", CellValue::kNotNumber, 0}, {"0x10", CellValue::kNotNumber, 0},
      {"1,5", CellValue::kNotNumber, 0},   {"1 2", CellValue::kNotNumber, 0},
      {"na", CellValue::kNotNumber, 0},    {"-NA", CellValue::kNotNumber, 0},
      {"abc", CellValue::kNotNumber, 0},   {"e5", CellValue::kNotNumber, 0},
      {"nan(1)", CellValue::kNotNumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value that no case expects shows up a kNumber result that left the value unwritten.
    float value = -99;
    EXPECT_EQ(read_cell_value(c.text, &value), c.kind);
    if (c.kind == CellValue::kNumber) {
      EXPECT_EQ(value, c.value);
      // -0.0f equals 0.0f, so the sign of a zero needs a check of its own.
      EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
  }
}

TEST(CsvSource, RefusalsNameWhatIsWrongAndWhere) {
  struct Case {
    std::string text;
    std::vector<const char*> named;
  };
  // An empty list of parts marks a text that must be taken. In the last case 32767 blank lines
  // come before the only row; they are skipped without counting towards the row limit. A blank
  // line between rows is one empty cell, hence "1 cell," in a matrix of two columns.
  const Case cases[] = {
      {"", {"no rows of numbers"}},
      {"\n \n", {"no rows of numbers"}},
      {"a,b,c\n", {"a row of names and no rows of numbers"}},
      {"1,2,3\n4,5\n", {"line 2 has 2 cells", "first row (line 1) has 3"}},
      {"x,y\n1,2,3\n4,5\n6,7,8,9\n", {"line 3 has 2 cells", "(line 2) has 3"}},
      {"x,y\n1,2,3\n4,5,6\n6,7,8,9\n", {"line 4 has 4 cells", "(line 2) has 3"}},
      {"1,2,3\n4,5,6,7\n", {"line 2 has 4 cells", "has 3"}},
      {"1,2\n\n3,4\n", {"line 2 has 1 cell,", "has 2"}},
      {"1,2\n3,x\n", {"line 2, column 2", "'x' is not a number"}},
      {"h\n1,2\n3,4\n5,abc def ghi jkl mno pqr stu vwx\n",
       {"line 4, column 2", "'abc def ghi jkl mno pqr ...'", "not a number"}},
      {"1,2\n3,4\n5,1e39\n", {"row 3, column 2", "line 3", "'1e39'", "beyond the floats"}},
      {"names\n1;2\n-inf;4\n", {"row 2, column 1", "line 3", "beyond the floats"}},
      {"1,2\n3,\"4\n", {"line 2, column 2", "quote is not closed"}},
      {"1,2\n3,\"4\" 5\n", {"line 2, column 2", "text follows the closing quote"}},
      {"a;b\n1,5;2\n", {"line 2, column 1", "'1,5' is not a number"}},
      {"3;4\n\"1,5\";2\n", {"line 2, column 1", "'1,5' is not a number"}},
      {std::string(32767, '\n') + "1\n", {}},  // taken: see below
  };
  for (const Case& c : cases) {
    // Cut to 60 characters, as the last case is over 32000 long.
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 60)));
    Read r = read(c.text);
    if (c.named.empty()) {
      EXPECT_TRUE(r.ok) << r.err;
      continue;
    }
    EXPECT_FALSE(r.ok);
    // rfind from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(r.err.rfind("CSV: ", 0), 0u) << r.err;
    for (const char* part : c.named) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
  }
}

TEST(CsvSource, AtMost32767RowsAndColumns) {
  std::string rows;
  for (int i = 0; i < 32767; ++i) rows += "1\n";
  // The blank lines after the last row take the line count past 32767, yet must not count as rows.
  Read r = read(rows + "\n\n");
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.rows, 32767);
  r = read(rows + "2\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.err.find("more than 32767 rows"), std::string::npos) << r.err;

  std::string columns = "1";
  // Starts at 1, as the string already holds the first cell; the ",1" added below makes cell
  // 32768.
  for (int i = 1; i < 32767; ++i) columns += ",1";
  r = read(columns + "\n");
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.columns, 32767);
  r = read(columns + ",1\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.err.find("more than 32767 cells"), std::string::npos) << r.err;
}

TEST(CsvSource, ThreadsReadWhatOneDoes) {
  std::string text = "a,b,c,d,e\n";
  std::vector<float> expected;
  for (int r = 0; r < 3000; ++r) {
    for (int c = 0; c < 5; ++c) {
      // Multiples of 0.125 have at most three decimals, and std::to_string writes six, so the text
      // holds each value exactly and the results can be compared for equality.
      const float v = static_cast<float>(r) * 0.125f - static_cast<float>(c) * 3;
      text += c ? "," : "";
      text += std::to_string(v);
      expected.push_back(v);
    }
    // Both line ends are mixed in one file, since each line's end is judged by itself.
    text += r % 2 ? "\r\n" : "\n";
  }
  std::string err;
  auto source = csv_from_bytes(FileBytes(text), &err);
  ASSERT_TRUE(source) << err;
  EXPECT_TRUE(source->concurrent());
  std::vector<float> out(expected.size());
  ASSERT_TRUE(read_whole_raster(*source, out.data(), 8, &err)) << err;
  EXPECT_EQ(out, expected);
  // The first refusal in reading order, whichever thread meets it.
  std::string bad = text;
  // Overwrites the first character of a line past the middle, and below of one past three
  // quarters. The length stays the same, and opening still succeeds because only the first row's
  // cells are looked at then.
  bad[bad.find("\n", bad.size() / 2) + 1] = 'x';
  bad[bad.find("\n", bad.size() * 3 / 4) + 1] = 'y';
  source = csv_from_bytes(FileBytes(bad), &err);
  ASSERT_TRUE(source) << err;
  EXPECT_FALSE(read_whole_raster(*source, out.data(), 8, &err));
  // The message quotes the cell's text after a single quote mark, so "'x" tells the earlier bad
  // row from the later one, whose cell begins with y.
  EXPECT_NE(err.find("'x"), std::string::npos) << err;
}

TEST(CsvSource, OpensAMappedFileAndAPipeAlike) {
  const std::string text = "x\ty\n1.5\t2\n3\t\n";
  TempFile temp(text, ".tsv");
  EXPECT_EQ(detect_grid_format(text, temp.path()), GridFormat::kCsv);
  int fd = temp.open();
  ASSERT_GE(fd, 0);
  std::string err;
  // The descriptor is closed before any row is read, so the source must hold the bytes by itself.
  // Band 1 is asked for here and band 0 for the pipe; both mean the one band.
  auto mapped = open_csv(temp.path(), fd, "", 1, &err);
  ::close(fd);
  ASSERT_TRUE(mapped) << err;
  std::vector<float> out(4);
  ASSERT_TRUE(mapped->read_rows(0, 2, out.data(), &err)) << err;
  EXPECT_EQ(out[0], 1.5f);
  // The last line, "3\t", ends in its separator, so its second cell is empty and reads as NaN.
  EXPECT_TRUE(std::isnan(out[3]));

  PipeFeed feed(text);
  std::string head, taken;
  ASSERT_TRUE(read_format_head(feed.fd(), &head, &taken, &err)) << err;
  // Bytes read from a pipe can not be read again, so what read_format_head took is handed on as
  // the head.
  auto piped = open_csv("-", feed.fd(), taken, 0, &err);
  ASSERT_TRUE(piped) << err;
  // The read below asks for two rows into room for four floats, so the shape is checked first.
  ASSERT_EQ(piped->rows(), 2);
  std::vector<float> again(4);
  ASSERT_TRUE(piped->read_rows(0, 2, again.data(), &err)) << err;
  EXPECT_EQ(again[2], 3.0f);
  EXPECT_TRUE(std::isnan(again[3]));
}

}  // namespace

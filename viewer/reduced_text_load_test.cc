#include "reduced_text_load.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "grid_reduce.h"
#include "viewer/read/test_memory_file.h"

namespace {

struct Loaded {
  bool ok = false;
  bool reduced = false;
  std::string said;
  std::vector<float> values;  // the grid as drawn
  int rows = 0, columns = 0;  // as read
  long double min = 0, max = 0;
};

// The grid read whole, rescaled and then reduced into a grid of its own, as
// the program did it before it reduced in the store.
// The text as a string, or as a regular file, which threads read in blocks
// of their own when it is long.
struct Text {
  std::string text;
  bool as_file = false;
};

std::unique_ptr<TextSource> source_of(const Text& t, std::unique_ptr<MemoryFile>& file) {
  if (!t.as_file)
    return std::make_unique<TextSource>(t.text, TextSource::kDosText);
  file = std::make_unique<MemoryFile>(t.text);
  return std::make_unique<TextSource>(file->fd(), TextSource::kDosText);
}

Loaded whole_then_reduced(const Text& text, int rows_asked) {
  Loaded r;
  LoadedGrid grid;
  std::unique_ptr<MemoryFile> file;
  const std::unique_ptr<TextSource> held = source_of(text, file);
  TextSource& source = *held;
  r.ok = load_grid(source, "g.dat", [&](std::string_view s) { r.said += s; }, &grid);
  if (r.ok) {
    r.rows = grid.rows;
    r.columns = grid.columns;
    r.min = grid.min;
    r.max = grid.max;
    const DrawnShape drawn = drawn_shape(grid.rows, grid.columns, rows_asked);
    r.reduced = drawn != DrawnShape{grid.rows, grid.columns};
    r.values.resize(static_cast<size_t>(drawn.rows) * static_cast<size_t>(drawn.columns));
    reduce_grid(grid.values, static_cast<size_t>(grid.rows), static_cast<size_t>(grid.columns),
                r.values.data(), static_cast<size_t>(drawn.rows),
                static_cast<size_t>(drawn.columns), 1);
  }
  std::free(grid.values);
  return r;
}

Loaded reduced_in_store(const Text& text, int rows_asked, unsigned threads) {
  Loaded r;
  LoadedGrid grid;
  std::unique_ptr<MemoryFile> file;
  const std::unique_ptr<TextSource> held = source_of(text, file);
  TextSource& source = *held;
  r.ok = load_text_reduced(source, "g.dat", [&](std::string_view s) { r.said += s; }, threads,
                           rows_asked, &grid, &r.reduced);
  if (r.ok) {
    r.rows = grid.rows;
    r.columns = grid.columns;
    r.min = grid.min;
    r.max = grid.max;
    const DrawnShape drawn = drawn_shape(grid.rows, grid.columns, rows_asked);
    r.values.assign(grid.values, grid.values + static_cast<size_t>(drawn.rows) *
                                                   static_cast<size_t>(drawn.columns));
  }
  std::free(grid.values);
  return r;
}

void expect_same(const Loaded& expected, const Loaded& got) {
  EXPECT_EQ(expected.ok, got.ok);
  EXPECT_EQ(expected.reduced, got.reduced);
  EXPECT_EQ(expected.said, got.said);
  EXPECT_EQ(expected.rows, got.rows);
  EXPECT_EQ(expected.columns, got.columns);
  EXPECT_EQ(expected.min, got.min);
  EXPECT_EQ(expected.max, got.max);
  ASSERT_EQ(expected.values.size(), got.values.size());
  // Bit for bit: a -0 stays apart from a 0.
  for (size_t k = 0; k < got.values.size(); ++k) {
    uint32_t a, b;
    std::memcpy(&a, &expected.values[k], 4);
    std::memcpy(&b, &got.values[k], 4);
    ASSERT_EQ(a, b) << "at " << k << ": " << expected.values[k] << " and " << got.values[k];
  }
}

// A grid's text: `columns` x `rows` in its header, and `count` values from
// `value`.
template <class Value>
std::string grid_text(int columns, int rows, size_t count, Value value) {
  std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\n";
  for (size_t k = 0; k < count; ++k)
    text += value(k) + ((k + 1) % static_cast<size_t>(columns) == 0 ? "\n" : " ");
  return text;
}

TEST(ReducedTextLoad, AsReadWholeRescaledAndReduced) {
  std::mt19937 random(5);
  auto mixed = [&](size_t k) {
    // Zeros of both signs among values of every size, some beyond the
    // double path's reach of the rescaling.
    switch (random() % 6) {
      case 0: return std::string(k % 2 ? "-0" : "0");
      case 1: return std::to_string(static_cast<int>(random() % 2000) - 1000) + "e30";
      default: return std::to_string(static_cast<int>(random() % 200001) - 100000) + "e-3";
    }
  };
  auto equal = [](size_t) { return std::string("2.5"); };
  auto small = [&](size_t) { return std::to_string(random() % 100); };
  auto mixed_with_word = [&](size_t k) { return k == 400000 ? std::string("word") : mixed(k); };
  struct Case {
    const char* what;
    std::string text;
    int rows_asked;
  } cases[] = {
      {"rows asked", grid_text(40, 30, 1200, mixed), 7},
      {"columns beyond the screen", grid_text(4100, 3, 4100 * 3, small), 0},
      {"both", grid_text(4200, 5, 4200 * 5, mixed), 2},
      {"values run out", grid_text(40, 30, 555, mixed), 4},
      {"all equal", grid_text(30, 20, 600, equal), 3},
      {"not reduced", grid_text(7, 5, 35, mixed), 0},
      {"as many rows asked as there are", grid_text(7, 5, 35, mixed), 5},
      {"no values", "3 2\nx", 1},
      {"no header", "x", 1},
      // Long enough to be read by threads in blocks of their own: the
      // values they read are folded as they come, those after a block the
      // reads one by one take over (a word, a cut) once read.
      {"long", grid_text(900, 700, 900 * 700, mixed), 0},
      {"long, rows asked", grid_text(900, 700, 900 * 700, small), 33},
      {"long, a word among the values", grid_text(900, 700, 900 * 700, mixed_with_word), 50},
      {"long, cut short", grid_text(5000, 300, 5000 * 200 + 17, small), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool as_file : {false, true}) {
      const Text text{c.text, as_file};
      const Loaded expected = whole_then_reduced(text, c.rows_asked);
      for (unsigned threads : {1u, 4u})
        expect_same(expected, reduced_in_store(text, c.rows_asked, threads));
    }
  }
}

}  // namespace

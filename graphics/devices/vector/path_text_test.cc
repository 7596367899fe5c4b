// The short path text: what it writes for the cases that shorten it, and
// that it reads back as exactly the points given.
#include "path_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int64_t, int64_t>>;

// The subpaths of `path`, read as SVG reads them, in hundredths.
std::vector<Points> read_back(const std::string& path) {
  std::vector<Points> out;
  int64_t x = 0, y = 0;
  char command = 0;
  std::vector<int64_t> numbers;
  size_t i = 0;
  while (i < path.size()) {
    const char c = path[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = c;
      ++i;
      if (c == 'z') {
        x = out.back().front().first;
        y = out.back().front().second;
      }
      continue;
    }
    if (c == ' ') {
      ++i;
      continue;
    }
    // A number: sign, digits, a point and digits.
    size_t end = i + (c == '-');
    bool point = false;
    while (end < path.size() && (std::isdigit(static_cast<unsigned char>(path[end])) ||
                                 (path[end] == '.' && !point))) {
      point = point || path[end] == '.';
      ++end;
    }
    numbers.push_back(std::llround(std::strtod(path.substr(i, end - i).c_str(), nullptr) * 100));
    i = end;
    const char k = static_cast<char>(std::tolower(command));
    const bool relative = std::islower(static_cast<unsigned char>(command));
    if ((k == 'h' || k == 'v') && numbers.size() == 1) {
      (k == 'h' ? x : y) = numbers[0] + (relative ? (k == 'h' ? x : y) : 0);
      out.back().push_back({x, y});
      numbers.clear();
    } else if ((k == 'm' || k == 'l') && numbers.size() == 2) {
      x = numbers[0] + (relative ? x : 0);
      y = numbers[1] + (relative ? y : 0);
      if (k == 'm') {
        out.push_back({});
        command = relative ? 'l' : 'L';
      }
      out.back().push_back({x, y});
      numbers.clear();
    }
  }
  return out;
}

std::string written(const std::vector<Points>& subpaths, bool close = false) {
  std::string out;
  PathText path(out);
  for (const Points& points : subpaths) {
    path.move_to(points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); ++i) path.line_to(points[i].first, points[i].second);
    if (close) path.close();
  }
  return out;
}

TEST(PathText, WritesTheShortestForm) {
  struct Case {
    std::vector<Points> subpaths;
    std::string text;
  };
  const Case cases[] = {
      {{{{100, 200}, {350, 200}, {350, 150}}}, "M1 2h2.5v-.5"},
      {{{{0, 0}, {50, 50}, {100, 50}, {150, 100}}}, "M0 0l.5.5h.5l.5.5"},
      {{{{0, 0}, {-150, 250}, {-200, 300}}}, "M0 0l-1.5 2.5-.5.5"},
      {{{{5, 7}, {5, 7}}}, "M.05.07l0 0"},
      {{{{0, 0}, {100, 0}}, {{300, 100}, {300, 200}, {400, 300}}}, "M0 0h1m2 1v1l1 1"},
      {{{{123456, -98760}, {123456, -98770}}}, "M1234.56-987.6v-.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.subpaths), c.text);
    EXPECT_EQ(read_back(c.text), c.subpaths) << c.text;
  }
  EXPECT_EQ(written({{{0, 0}, {100, 0}, {100, 100}}, {{200, 200}, {300, 200}}}, true),
            "M0 0h1v1zm2 2h1z");
}

TEST(PathText, ReadsBackAsThePointsGiven) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int64_t> step(-400, 400), start(-100000, 100000);
  std::vector<Points> subpaths;
  for (int s = 0; s < 50; ++s) {
    Points points = {{start(random), start(random)}};
    for (int i = 0; i < 40; ++i) {
      auto [x, y] = points.back();
      const int64_t dx = i % 5 == 1 ? 0 : step(random), dy = i % 7 == 2 ? 0 : step(random);
      points.push_back({x + dx, y + dy});
    }
    subpaths.push_back(points);
  }
  EXPECT_EQ(read_back(written(subpaths)), subpaths);
}

// Closed subpaths written in two parts, the second told where the last of
// the first began, put together are the text written at once: at every
// cut, the one after the closing of a subpath ending in a number with a
// point, or on a point of its own, or after a subpath of one point.
TEST(PathText, ClosedSubpathsWrittenInParts) {
  const std::vector<Points> subpaths = {
      {{0, 0}, {150, 0}, {150, 250}},
      {{205, 205}, {300, 205}},
      {{205, 205}, {205, 300}, {-1000, 40}},
      {{7, 7}},
      {{-3, 12345}, {4, 5}, {-3, 12345}},
  };
  const std::string whole = written(subpaths, true);
  for (size_t cut = 1; cut < subpaths.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string first, second;
    PathText a(first);
    for (size_t s = 0; s < cut; ++s) {
      a.move_to(subpaths[s][0].first, subpaths[s][0].second);
      for (size_t i = 1; i < subpaths[s].size(); ++i)
        a.line_to(subpaths[s][i].first, subpaths[s][i].second);
      a.close();
    }
    PathText b(second);
    b.after_closed(subpaths[cut - 1][0].first, subpaths[cut - 1][0].second);
    for (size_t s = cut; s < subpaths.size(); ++s) {
      b.move_to(subpaths[s][0].first, subpaths[s][0].second);
      for (size_t i = 1; i < subpaths[s].size(); ++i)
        b.line_to(subpaths[s][i].first, subpaths[s][i].second);
      b.close();
    }
    EXPECT_EQ(first + second, whole);
  }
}

TEST(PathText, Hundredths) {
  EXPECT_EQ(hundredths(447.5), 44750);
  EXPECT_EQ(hundredths(-0.004), 0);
  EXPECT_EQ(hundredths(1.0 / 3), 33);
  EXPECT_EQ(hundredths(-2.675), -268);
}

}  // namespace

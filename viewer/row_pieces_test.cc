/*
 * Lays out rows with lay_out_row, walks them through RowPieces and compares the pieces with the
 * row's own points. The helper returns the pieces and hands back the whole row through a pointer,
 * so the expected coordinates come from the layout and not from fixed numbers. Rows with and
 * without gaps are covered.
 */
#include "row_pieces.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "row_layout.h"

namespace {

// A gap is NaN, which next() recognises by its being unequal to itself.
const float G = std::nanf("");

std::vector<std::vector<int16_t>> pieces(const SurfaceLayout& layout, int16_t y1,
                                         const std::vector<float>& values,
                                         std::vector<int16_t>* whole) {
  const auto columns = static_cast<int16_t>(values.size());
  whole->assign(2 * (values.size() + 2), 0);
  lay_out_row(layout, y1, values.data(), columns, whole->data());
  std::vector<int16_t> room(2 * (values.size() + 2));
  RowPieces row(values.data(), columns, whole->data(), room.data());
  // Each call to next() writes its piece from the start of room again, so a piece is copied out
  // before the following call.
  std::vector<std::vector<int16_t>> out;
  while (size_t n = row.next()) out.emplace_back(room.begin(), room.begin() + 2 * n);
  return out;
}

TEST(RowPieces, ARowWithoutGapsIsTheLaidOutRow) {
  const SurfaceLayout layout = lay_out_surface(639, 479, 10, 6, 1.0f);
  std::vector<int16_t> whole;
  auto got = pieces(layout, 3, {0.05f, 0.3f, 1.05f, 0.7f, 0.2f, 0.9f}, &whole);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], whole);
}

TEST(RowPieces, EachRunIsClosedToTheBaselineUnderItsEnds) {
  const SurfaceLayout layout = lay_out_surface(639, 479, 10, 8, 1.0f);
  struct Case {
    std::vector<float> values;
    std::vector<std::pair<int, int>> runs;  // first and last column of each piece
  } cases[] = {
      {{G, 0.5f, 0.6f, G, G, 0.7f, G, 0.8f}, {{1, 2}, {5, 5}, {7, 7}}},
      {{0.5f, G, G, G, G, G, G, 0.6f}, {{0, 0}, {7, 7}}},
      {{G, G, G, G, G, G, G, G}, {}},
      {{0.1f, 0.2f, 0.3f, G, 0.4f, 0.5f, 0.6f, 0.7f}, {{0, 2}, {4, 7}}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> whole;
    auto got = pieces(layout, 2, c.values, &whole);
    // The row of gaps alone expects no pieces, so the loop below does not run for it.
    ASSERT_EQ(got.size(), c.runs.size());
    const int16_t base = whole[1];
    for (size_t p = 0; p < got.size(); ++p) {
      const auto [first, last] = c.runs[p];
      const std::vector<int16_t>& piece = got[p];
      // Columns 1 to 2 make two vertices and two baseline ends, four points or 2 * (2 - 1 + 3) = 8
      // numbers.
      ASSERT_EQ(piece.size(), 2u * static_cast<size_t>(last - first + 3));
      // The vertices are the row's own, and the ends stand on its baseline
      // under the first and the last of them.
      for (int col = first; col <= last; ++col) {
        const size_t at = 2 * static_cast<size_t>(col - first + 1);
        EXPECT_EQ(piece[at], whole[2 * static_cast<size_t>(col) + 2]);
        EXPECT_EQ(piece[at + 1], whole[2 * static_cast<size_t>(col) + 3]);
      }
      EXPECT_EQ(piece[0], piece[2]);
      EXPECT_EQ(piece[1], base);
      // The last vertex's x stands four numbers from the end, the closing point's x two.
      EXPECT_EQ(piece[piece.size() - 2], piece[piece.size() - 4]);
      EXPECT_EQ(piece.back(), base);
    }
  }
}

}  // namespace

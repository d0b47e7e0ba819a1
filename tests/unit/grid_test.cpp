// The cell grid: writes that continue on the next row and stop at the end
// of the screen, overlap-safe block moves, the scroll that keeps the freed
// row's attributes, and hostile coordinates that must stay on the screen.
#include "platform/grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace lotrin::plat {
namespace {

const std::uint8_t* Bytes(const char* s) {
  return reinterpret_cast<const std::uint8_t*>(s);
}

// Columns from..to of row r as text.
std::string Text(const Grid& g, int r, int from = 1, int to = kCols) {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(g.At(r, c).ch));
  return s;
}

// Number of cells that differ from a fresh grid.
int Touched(const Grid& g) {
  int n = 0;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) n += g.At(r, c) == Cell{} ? 0 : 1;
  return n;
}

class GridTest : public ::testing::Test {
 protected:
  Grid g;
  // Rows 1-3, columns 1-4: ABCD / EFGH / IJKL in attribute 1Eh.
  void Pattern() {
    GridWrite(g, 1, 1, 0x1E, Bytes("ABCD"), 4);
    GridWrite(g, 1, 2, 0x1E, Bytes("EFGH"), 4);
    GridWrite(g, 1, 3, 0x1E, Bytes("IJKL"), 4);
  }
};

TEST_F(GridTest, ClearBlanksEverythingAndHomes) {
  GridWrite(g, 5, 5, 0x4F, Bytes("xyz"), 3);
  g.row = 9;
  g.col = 33;
  GridClear(g, 0x17);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) ASSERT_EQ(g.At(r, c), (Cell{' ', 0x17})) << r << "," << c;
  EXPECT_EQ(g.row, 1);
  EXPECT_EQ(g.col, 1);
}

TEST_F(GridTest, WriteContinuesOnNextRowAndStopsAtScreenEnd) {
  GridWrite(g, 78, 1, 0x1E, Bytes("ABCDE"), 5);
  EXPECT_EQ(Text(g, 1, 78, 80), "ABC");
  EXPECT_EQ(Text(g, 2, 1, 3), "DE ");
  EXPECT_EQ(g.At(2, 2).attr, 0x1E);
  EXPECT_EQ(g.At(2, 3).attr, 0x07);

  Grid h;
  GridWrite(h, 79, 25, 0x70, Bytes("XYZ"), 3);
  EXPECT_EQ(Text(h, 25, 79, 80), "XY");
  EXPECT_EQ(Touched(h), 2);  // Z is dropped, nothing wraps to the top
}

TEST_F(GridTest, WriteCharsKeepsAttributes) {
  GridFill(g, 1, 4, 80, 4, 0x4E);
  GridWriteChars(g, 10, 4, Bytes("hi"), 2);
  EXPECT_EQ(g.At(4, 10), (Cell{'h', 0x4E}));
  EXPECT_EQ(g.At(4, 11), (Cell{'i', 0x4E}));
}

TEST_F(GridTest, HostileWritePositionsAreClamped) {
  struct Case {
    int col, row, n;
    int wantRow, wantCol;  // where the first character lands; 0 = nothing written
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1},
      {-100000, 5, 1, 5, 1},
      {500, 500, 1, 25, 80},
      {INT_MAX, INT_MIN, 1, 1, 80},
      {INT_MIN, INT_MAX, 1, 25, 1},
      {10, 10, 0, 0, 0},
      {10, 10, -5, 0, 0},
      {10, 10, INT_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    Grid h;
    GridWrite(h, c.col, c.row, 0x2F, Bytes("Q"), c.n);
    if (c.wantRow == 0) {
      EXPECT_EQ(Touched(h), 0) << c.col << "," << c.row << " n=" << c.n;
    } else {
      EXPECT_EQ(Touched(h), 1) << c.col << "," << c.row;
      EXPECT_EQ(h.At(c.wantRow, c.wantCol), (Cell{'Q', 0x2F})) << c.col << "," << c.row;
    }
    Grid k;
    GridWriteChars(k, c.col, c.row, Bytes("Q"), c.n);
    if (c.wantRow != 0) {
      EXPECT_EQ(k.At(c.wantRow, c.wantCol).ch, 'Q');
    }
  }
  GridWrite(g, 1, 1, 0x07, nullptr, 5);
  EXPECT_EQ(Touched(g), 0);
}

TEST_F(GridTest, MoveBlockOverlappingDownRight) {
  Pattern();
  GridMoveBlock(g, 1, 1, 4, 3, 2, 2);
  EXPECT_EQ(Text(g, 1, 1, 6), "ABCD  ");
  EXPECT_EQ(Text(g, 2, 1, 6), "EABCD ");
  EXPECT_EQ(Text(g, 3, 1, 6), "IEFGH ");
  EXPECT_EQ(Text(g, 4, 1, 6), " IJKL ");
  EXPECT_EQ(g.At(4, 2).attr, 0x1E);
  EXPECT_EQ(g.At(4, 1).attr, 0x07);
}

TEST_F(GridTest, MoveBlockOverlappingUpLeft) {
  Pattern();
  GridMoveBlock(g, 2, 2, 4, 3, 1, 1);
  EXPECT_EQ(Text(g, 1, 1, 4), "FGHD");
  EXPECT_EQ(Text(g, 2, 1, 4), "JKLH");
  EXPECT_EQ(Text(g, 3, 1, 4), "IJKL");
}

TEST_F(GridTest, MoveBlockClipsToScreen) {
  GridWrite(g, 1, 1, 0x1E, Bytes("ab"), 2);
  GridWrite(g, 40, 13, 0x1E, Bytes("z"), 1);
  GridMoveBlock(g, 1, 1, 80, 25, 41, 13);  // the lower-right quarter receives the upper-left
  EXPECT_EQ(Text(g, 13, 41, 42), "ab");
  EXPECT_EQ(g.At(25, 80).ch, 'z');

  Grid h;
  GridWrite(h, 1, 1, 0x1E, Bytes("ab"), 2);
  GridMoveBlock(h, -1, 1, 2, 1, 1, 5);  // source starts two columns off the screen
  EXPECT_EQ(Text(h, 5, 1, 4), "  ab");

  Grid k;
  Pattern();
  k = g;
  GridMoveBlock(g, 1, 1, 4, 3, INT_MAX, INT_MIN);
  GridMoveBlock(g, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
  GridMoveBlock(g, 5, 1, 2, 3, 1, 1);  // x2 < x1: nothing
  EXPECT_EQ(g.cells, k.cells);
}

TEST_F(GridTest, ScrollUpKeepsFreedRowAttributes) {
  GridWrite(g, 1, 1, 0x07, Bytes("one"), 3);
  GridWrite(g, 1, 2, 0x07, Bytes("two"), 3);
  GridWrite(g, 1, 23, 0x4F, Bytes("last"), 4);
  GridWrite(g, 1, 24, 0x70, Bytes("bar"), 3);
  GridScrollUp(g, 1, 1, 80, 23);
  EXPECT_EQ(Text(g, 1, 1, 3), "two");
  EXPECT_EQ(Text(g, 22, 1, 4), "last");
  EXPECT_EQ(g.At(22, 1).attr, 0x4F);
  EXPECT_EQ(g.At(23, 1), (Cell{' ', 0x4F}));  // blanks, old attribute
  EXPECT_EQ(g.At(23, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(Text(g, 24, 1, 3), "bar");  // below the region: untouched

  Grid h;
  GridWrite(h, 1, 7, 0x1E, Bytes("row"), 3);
  GridScrollUp(h, 1, 7, 80, 7);  // a one-row region is only blanked
  EXPECT_EQ(h.At(7, 1), (Cell{' ', 0x1E}));
  GridScrollUp(h, 1, 0, 200, 99);  // clipped to the screen, no crash
}

TEST_F(GridTest, FillAndClearEolClip) {
  GridFill(g, 0, 24, 200, 25, 0x70);
  EXPECT_EQ(g.At(24, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(g.At(25, 80), (Cell{' ', 0x70}));
  EXPECT_EQ(g.At(23, 80).attr, 0x07);

  Grid h;
  GridFill(h, 1, 5, 80, 4, 0x70);    // y2 < y1: nothing
  GridFill(h, 81, 1, 90, 25, 0x70);  // wholly off the screen
  EXPECT_EQ(Touched(h), 0);

  GridWrite(h, 70, 3, 0x07, Bytes("abcdefghijk"), 11);
  GridClearEol(h, 3, 75, 0x17);
  EXPECT_EQ(Text(h, 3, 70, 80), "abcde      ");
  EXPECT_EQ(h.At(3, 74).attr, 0x07);
  EXPECT_EQ(h.At(3, 75).attr, 0x17);
  EXPECT_EQ(h.At(4, 1).attr, 0x07);

  Grid k;
  GridClearEol(k, 0, 999, 0x17);  // row 1, column 80 only
  EXPECT_EQ(Touched(k), 1);
  EXPECT_EQ(k.At(1, 80).attr, 0x17);
}

}  // namespace
}  // namespace lotrin::plat

// The local text screen: 80 x 25 cells of code page 437 character and PC
// attribute (foreground + 16 x background, bit 7 blink). Rows 1-25 and
// columns 1-80, counted from 1. Rows 24 and 25 belong to the status bar
// while it is shown; the grid itself knows nothing of that. No I/O here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lotrin::plat {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The array index of a 1-based row or column on the grid.
constexpr std::size_t Slot(int oneBased) {
  return static_cast<std::size_t>(oneBased - 1);
}

struct Grid {
  std::array<std::array<Cell, kCols>, kRows> cells{};
  int row = 1;  // cursor, 1-based
  int col = 1;

  Cell& At(int r, int c) { return cells[Slot(r)][Slot(c)]; }
  const Cell& At(int r, int c) const { return cells[Slot(r)][Slot(c)]; }
};

// Clamps a value into [lo, hi].
constexpr int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Positions from outside are untrusted: a start position off the screen is
// clamped onto it, rectangles are clipped to it, and a cell that would land
// off the screen is not written. Nothing here ever reaches past the grid.

void GridClear(Grid& g, std::uint8_t attr);  // every cell blank in attr, cursor to 1,1
// Writes cells from (col,row) moving right, continuing on the next row;
// cells past row 25, column 80 are dropped.
void GridWrite(Grid& g, int col, int row, std::uint8_t attr, const std::uint8_t* s, int n);
// The same, writing only the characters and keeping the cells' attributes.
void GridWriteChars(Grid& g, int col, int row, const std::uint8_t* s, int n);
// The cells of the rectangle row by row: cell (x, y) at (y - y1) * w + (x - x1)
// with w = x2 - x1 + 1. Cells off the screen read as blanks in 07h; an
// empty or inverted rectangle gives nothing.
std::vector<Cell> GridSave(const Grid& g, int x1, int y1, int x2, int y2);
// Writes saved cells back into the rectangle, in the same order; cells off
// the screen, and positions the buffer does not hold, are left alone.
void GridRestore(Grid& g, int x1, int y1, int x2, int y2, const std::vector<Cell>& cells);
// Moves the rectangle so that its top-left cell lands at (dx, dy); overlap-safe.
void GridMoveBlock(Grid& g, int x1, int y1, int x2, int y2, int dx, int dy);
// Scrolls the region up one row; the freed row gets blanks, keeping its attributes.
void GridScrollUp(Grid& g, int x1, int y1, int x2, int y2);
// Blanks the rectangle in attr; nothing when x2 < x1 or y2 < y1.
void GridFill(Grid& g, int x1, int y1, int x2, int y2, std::uint8_t attr);
// Blanks from (col,row) to the end of the row in attr.
void GridClearEol(Grid& g, int row, int col, std::uint8_t attr);

}  // namespace lotrin::plat

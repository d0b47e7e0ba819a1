// The 80 x 25 cell grid. Positions are clamped or clipped before any cell is
// touched, so hostile coordinates from a caller cannot reach outside it.
#include "platform/grid.h"

#include <algorithm>
#include <cstdint>

namespace lotrin::plat {
namespace {

constexpr int kCells = kRows * kCols;

Cell& Linear(Grid& g, int i) {
  const auto at = static_cast<std::size_t>(i);  // i >= 0: a clamped position
  return g.cells[at / kCols][at % kCols];
}

// Index of the clamped start position, and how many of n cells fit after it.
int FitFrom(int col, int row, int n, int* start) {
  *start = (Clamp(row, 1, kRows) - 1) * kCols + (Clamp(col, 1, kCols) - 1);
  if (n <= 0) return 0;
  return std::min(n, kCells - *start);
}

}  // namespace

void GridClear(Grid& g, std::uint8_t attr) {
  for (auto& line : g.cells) line.fill(Cell{' ', attr});
  g.row = 1;
  g.col = 1;
}

void GridWrite(Grid& g, int col, int row, std::uint8_t attr, const std::uint8_t* s, int n) {
  if (s == nullptr) return;
  int start = 0;
  const int count = FitFrom(col, row, n, &start);
  for (int i = 0; i < count; ++i) Linear(g, start + i) = Cell{s[i], attr};
}

void GridWriteChars(Grid& g, int col, int row, const std::uint8_t* s, int n) {
  if (s == nullptr) return;
  int start = 0;
  const int count = FitFrom(col, row, n, &start);
  for (int i = 0; i < count; ++i) Linear(g, start + i).ch = s[i];
}

std::vector<Cell> GridSave(const Grid& g, int x1, int y1, int x2, int y2) {
  std::vector<Cell> out;
  if (x2 < x1 || y2 < y1) return out;
  const std::int64_t w = std::int64_t{x2} - x1 + 1, h = std::int64_t{y2} - y1 + 1;
  if (w > kCols || h > kRows) return out;  // larger than the screen: nothing sensible to hold
  out.reserve(static_cast<std::size_t>(w * h));
  for (int r = y1; r <= y2; ++r) {
    for (int c = x1; c <= x2; ++c) {
      const bool on = r >= 1 && r <= kRows && c >= 1 && c <= kCols;
      out.push_back(on ? g.At(r, c) : Cell{});
    }
  }
  return out;
}

void GridRestore(Grid& g, int x1, int y1, int x2, int y2, const std::vector<Cell>& cells) {
  if (x2 < x1 || y2 < y1) return;
  const std::int64_t w = std::int64_t{x2} - x1 + 1;
  for (int r = std::max(y1, 1); r <= std::min(y2, kRows); ++r) {
    for (int c = std::max(x1, 1); c <= std::min(x2, kCols); ++c) {
      const std::int64_t i = (std::int64_t{r} - y1) * w + (c - x1);
      if (i < static_cast<std::int64_t>(cells.size()))
        g.At(r, c) = cells[static_cast<std::size_t>(i)];
    }
  }
}

void GridMoveBlock(Grid& g, int x1, int y1, int x2, int y2, int dx, int dy) {
  // Source clipped to the screen; each cell keeps its offset from (x1, y1).
  const int sx1 = std::max(x1, 1), sx2 = std::min(x2, kCols);
  const int sy1 = std::max(y1, 1), sy2 = std::min(y2, kRows);
  if (sx1 > sx2 || sy1 > sy2) return;
  const auto saved = g.cells;  // the copy makes overlapping moves safe
  for (int r = sy1; r <= sy2; ++r) {
    const std::int64_t tr = std::int64_t{r} - y1 + dy;
    if (tr < 1 || tr > kRows) continue;
    for (int c = sx1; c <= sx2; ++c) {
      const std::int64_t tc = std::int64_t{c} - x1 + dx;
      if (tc < 1 || tc > kCols) continue;
      g.cells[static_cast<std::size_t>(tr - 1)][static_cast<std::size_t>(tc - 1)] =
          saved[Slot(r)][Slot(c)];
    }
  }
}

void GridScrollUp(Grid& g, int x1, int y1, int x2, int y2) {
  const int cx1 = std::max(x1, 1), cx2 = std::min(x2, kCols);
  const int cy1 = std::max(y1, 1), cy2 = std::min(y2, kRows);
  if (cx1 > cx2 || cy1 > cy2) return;
  GridMoveBlock(g, cx1, cy1 + 1, cx2, cy2, cx1, cy1);
  for (int c = cx1; c <= cx2; ++c) g.At(cy2, c).ch = ' ';
}

void GridFill(Grid& g, int x1, int y1, int x2, int y2, std::uint8_t attr) {
  const int cx1 = std::max(x1, 1), cx2 = std::min(x2, kCols);
  const int cy1 = std::max(y1, 1), cy2 = std::min(y2, kRows);
  for (int r = cy1; r <= cy2; ++r)
    for (int c = cx1; c <= cx2; ++c) g.At(r, c) = Cell{' ', attr};
}

void GridClearEol(Grid& g, int row, int col, std::uint8_t attr) {
  const int r = Clamp(row, 1, kRows);
  for (int c = Clamp(col, 1, kCols); c <= kCols; ++c) g.At(r, c) = Cell{' ', attr};
}

}  // namespace lotrin::plat

// Grid to terminal bytes. Changed cells are drawn in runs; the cursor is
// placed with ESC [ r ; c H only where the terminal's cursor is not already
// at the next cell, and colours are sent only when the attribute changes.
// After column 80 the terminal's cursor counts as unknown: an xterm-like
// terminal holds it there with its wrap pending, so the next run is always
// placed absolutely and nothing ever wraps or scrolls the terminal.
#include "platform/render.h"

#include <algorithm>
#include <cstdint>

#include "common/colour.h"
#include "common/cp437.h"

namespace lotrin::plat {
namespace {

void AppendNumber(std::string& out, int v) {
  if (v >= 10) AppendNumber(out, v / 10);
  out.push_back(static_cast<char>('0' + v % 10));
}

void MoveTo(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, col);
  out.push_back('H');
}

void SetAttr(std::string& out, std::uint8_t attr) {
  out += "\x1b[0";
  if (attr & 0x08) out += ";1";
  if (attr & 0x80) out += ";5";
  out += ";3";
  out.push_back(kPcToAnsiDigit[attr & 7]);
  out += ";4";
  out.push_back(kPcToAnsiDigit[(attr >> 4) & 7]);
  out.push_back('m');
}

}  // namespace

std::string RenderFrame(const Grid& last, const Grid& now, bool full, View view) {
  const int rows = Clamp(view.rows, 1, kRows), cols = Clamp(view.cols, 1, kCols);
  const int skip = kRows - rows;  // grid rows above the terminal's first row
  std::string body;
  // What the terminal holds now: its cursor (row 0 = unknown) and colour
  // (-1 = unknown), in grid coordinates. A full frame assumes nothing.
  int curRow = full ? 0 : Clamp(last.row, 1 + skip, kRows);
  int curCol = full ? 0 : Clamp(last.col, 1, cols);
  int curAttr = -1;
  for (int r = 1 + skip; r <= kRows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell& cell = now.At(r, c);
      if (!full && cell == last.At(r, c)) continue;
      if (r != curRow || c != curCol) MoveTo(body, r - skip, c);
      if (cell.attr != curAttr) {
        SetAttr(body, cell.attr);
        curAttr = cell.attr;
      }
      AppendUtf8(body, Cp437ToUnicode(cell.ch));  // 00h draws as a blank
      curRow = r;
      curCol = c + 1;  // past the last column (wrap pending): matches no cell
    }
  }
  const int row = Clamp(now.row, 1 + skip, kRows), col = Clamp(now.col, 1, cols);
  if (body.empty() && !full) {
    if (row != curRow || col != curCol) MoveTo(body, row - skip, col);
    return body;
  }
  std::string out = "\x1b[?25l";  // no cursor flying over the screen while drawing
  out += body;
  MoveTo(out, row - skip, col);
  out += "\x1b[?25h";
  return out;
}

std::string RenderLeave(const Grid& now, View view) {
  const int rows = Clamp(view.rows, 1, kRows);
  const int skip = kRows - rows;
  // The last row holding anything visible: a glyph, or a coloured background.
  int used = 0;
  for (int r = kRows; r >= 1 && used == 0; --r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = now.At(r, c);
      if ((cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF) || (cell.attr & 0x70) != 0) {
        used = r;
        break;
      }
    }
  }
  std::string out = "\x1b[0m";
  if (used < kRows) {
    MoveTo(out, std::max(used + 1 - skip, 1), 1);
  } else {
    MoveTo(out, rows, 1);
    out += "\r\n";  // a fresh line below the screen, scrolling if need be
  }
  out += "\x1b[?25h";
  return out;
}

}  // namespace lotrin::plat

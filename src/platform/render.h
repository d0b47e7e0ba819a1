// Renders the grid to a terminal that speaks UTF-8 and ANSI SGR: a pure
// function from the grid last drawn and the grid now to the bytes that turn
// one into the other. Code page 437 becomes UTF-8, PC attributes become SGR
// colours (bright foregrounds as bold + colour), only changed cells are drawn,
// and the cursor ends where the grid's cursor is.
#pragma once

#include <string>

#include "platform/grid.h"

namespace lotrin::plat {

// The terminal the grid is drawn on. A terminal with fewer than 25 rows
// shows the grid's last `rows` rows (the status bar keeps its place at the
// bottom; the top border goes first); one with fewer than 80 columns shows
// the first `cols`. Nothing is ever drawn past the terminal's edges, so it
// never wraps or scrolls.
struct View {
  int rows = kRows;
  int cols = kCols;
};

// `full` draws every cell (first frame, or after the terminal was disturbed).
std::string RenderFrame(const Grid& last, const Grid& now, bool full, View view = {});
// Bytes that leave the terminal in a sane state at the end (attributes
// reset, cursor below the screen's last used row, cursor shown).
std::string RenderLeave(const Grid& now, View view = {});

}  // namespace lotrin::plat

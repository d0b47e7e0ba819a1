// The renderer's bytes for small, hand-worked frames. The round trip through
// a real terminal emulator is in tests/e2e/render_vterm_test.cpp.
#include "platform/render.h"

#include <gtest/gtest.h>

#include <string>

namespace lotrin::plat {
namespace {

// Compares the terminal bytes for hand-built grids with strings worked out by hand. A frame test
// passes the grid last shown and the grid wanted now, and expects only the differences, between
// hiding and showing the cursor, unless a full redraw is asked for. Further tests cover a frame
// without changes, the bytes sent on leaving, and a terminal smaller than the 80 by 25 grid, where
// the long output is searched for fragments.
constexpr const char* kHide = "\x1b[?25l";
constexpr const char* kShow = "\x1b[?25h";

// Takes row before column, while GridWrite wants column first. The length comes from the string
// object, so an embedded NUL is written too.
void Put(Grid& g, int row, int col, std::uint8_t attr, const std::string& s) {
  GridWrite(g, col, row, attr, reinterpret_cast<const std::uint8_t*>(s.data()),
            static_cast<int>(s.size()));
}

std::string Frame(const std::string& body) {
  return kHide + body + kShow;
}

TEST(Render, FullFrameDrawsEveryCell) {
  Grid g;
  GridClear(g, 0x07);
  g.row = 3;
  g.col = 4;
  std::string want = std::string(kHide) + "\x1b[1;1H\x1b[0;37;40m" + std::string(80, ' ');
  // Each row is placed by its own move, but the colour is not repeated, because every cell has
  // attribute 0x07.
  for (int r = 2; r <= 25; ++r) want += "\x1b[" + std::to_string(r) + ";1H" + std::string(80, ' ');
  want += "\x1b[3;4H";
  want += kShow;
  // Both grids are the same object, so only the full flag causes any drawing.
  EXPECT_EQ(RenderFrame(g, g, true), want);
}

TEST(Render, ChangedCells) {
  struct Case {
    const char* name;
    void (*change)(Grid&);
    const char* want;
  };
  const Case cases[] = {
      {"one run, bright yellow on blue",
       [](Grid& g) {
         // 0x1E is background 1 and foreground 14. 14 is 8 + 6, which gives bright (1) and yellow
         // (33); blue becomes 44. The closing cursor move is sent even though the text already
         // ended at column 12.
         Put(g, 5, 10, 0x1E, "AB");
         g.row = 5;
         g.col = 12;
       },
       "\x1b[5;10H\x1b[0;1;33;44mAB\x1b[5;12H"},
      {"two runs on a row, colour sent once",
       [](Grid& g) {
         // Columns 2 to 4 are unchanged and are skipped with a move.
         Put(g, 3, 1, 0x07, "A");
         Put(g, 3, 5, 0x07, "B");
       },
       "\x1b[3;1H\x1b[0;37;40mA\x1b[3;5HB\x1b[1;1H"},
      {"colour changes inside a run",
       [](Grid& g) {
         // Each colour sequence starts with 0, so brightness or blinking from the cell before
         // cannot carry over. In 0x87 the top bit gives blink (5), and 0x8F adds bright (1).
         Put(g, 2, 2, 0x42, "a");
         Put(g, 2, 3, 0x70, "b");
         Put(g, 2, 4, 0x87, "c");
         Put(g, 2, 5, 0x8F, "d");
       },
       "\x1b[2;2H\x1b[0;32;41ma\x1b[0;30;47mb\x1b[0;5;37;40mc\x1b[0;1;5;37;40md\x1b[1;1H"},
      {"all PC colours",
       [](Grid& g) {
         // PC colours have blue in bit 0 and red in bit 2, ANSI the reverse: 1 becomes 34, 4
         // becomes 31, 3 becomes 36 and 6 becomes 43.
         Put(g, 1, 2, 0x01, "1");
         Put(g, 1, 3, 0x53, "2");
         Put(g, 1, 4, 0x64, "3");
       },
       "\x1b[1;2H\x1b[0;34;40m1\x1b[0;36;45m2\x1b[0;31;43m3\x1b[1;1H"},
      {"code page 437 as UTF-8, NUL as blank",
       [](Grid& g) { Put(g, 4, 1, 0x07, std::string("\xc9\xcd\xbb\0\xfe", 5)); },
       "\x1b[4;1H\x1b[0;37;40m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xe2\x96\xa0\x1b[1;1H"},
      {"a run over column 80 is placed again on the next row",
       [](Grid& g) { Put(g, 1, 79, 0x07, "XYZ"); }, "\x1b[1;79H\x1b[0;37;40mXY\x1b[2;1HZ\x1b[1;1H"},
      {"the last cell of the screen",
       [](Grid& g) {
         // After a write in column 80 terminals differ on where the cursor stands, so the final
         // move has to be explicit.
         Put(g, 25, 80, 0x70, "c");
         g.row = 25;
         g.col = 80;
       },
       "\x1b[25;80H\x1b[0;30;47mc\x1b[25;80H"},
      {"a change at the terminal's cursor needs no move",
       [](Grid& g) {
         // The cursor of the last grid is at 1;1, which is where the terminal's is taken to be.
         Put(g, 1, 1, 0x07, "Q");
         g.col = 2;
       },
       "\x1b[0;37;40mQ\x1b[1;2H"},
  };
  for (const Case& c : cases) {
    Grid last;
    GridClear(last, 0x07);
    Grid now = last;
    c.change(now);
    EXPECT_EQ(RenderFrame(last, now, false), Frame(c.want)) << c.name;
  }
}

TEST(Render, NothingChanged) {
  Grid g;
  Put(g, 9, 9, 0x1E, "unchanged");
  // An idle frame is completely empty, without even the hide and show pair, so Frame() is not used
  // here.
  EXPECT_EQ(RenderFrame(g, g, false), "");
  Grid moved = g;
  moved.row = 3;
  moved.col = 4;
  EXPECT_EQ(RenderFrame(g, moved, false), "\x1b[3;4H");  // only the cursor
}

TEST(Render, Leave) {
  Grid g;
  GridClear(g, 0x07);
  EXPECT_EQ(RenderLeave(g), "\x1b[0m\x1b[1;1H\x1b[?25h");
  Put(g, 10, 40, 0x0F, "last text");
  // The cursor goes to the row below the lowest used one: text on row 10 gives row 11.
  EXPECT_EQ(RenderLeave(g), "\x1b[0m\x1b[11;1H\x1b[?25h");
  Put(g, 20, 1, 0x10, " ");  // a blue blank counts as used
  EXPECT_EQ(RenderLeave(g), "\x1b[0m\x1b[21;1H\x1b[?25h");
  GridFill(g, 1, 24, 80, 25, 0x70);  // the status bar
  // With row 25 in use there is no row below, so a line feed scrolls the screen to make one.
  EXPECT_EQ(RenderLeave(g), "\x1b[0m\x1b[25;1H\r\n\x1b[?25h");
}

TEST(Render, SmallerTerminalShowsTheBottomRowsAndTheLeftColumns) {
  Grid g;
  GridClear(g, 0x07);
  Put(g, 1, 1, 0x07, "top border");
  Put(g, 2, 1, 0x07, "second row");
  Put(g, 25, 1, 0x70, "status bar");
  Put(g, 10, 66, 0x07, "right edge");
  g.row = 25;
  g.col = 80;
  // 25 grid rows on 24 terminal rows drop the top one, so grid row r appears on row r - 1.
  const std::string frame = RenderFrame(g, g, true, View{24, 70});
  EXPECT_EQ(frame.find("top border"), std::string::npos) << "the top row goes first";
  EXPECT_NE(frame.find("\x1b[1;1H\x1b[0;37;40msecond row"), std::string::npos);
  EXPECT_NE(frame.find("\x1b[24;1H\x1b[0;30;47mstatus bar"), std::string::npos);
  // The text starts in column 66, so its five letters fill columns 66 to 70 and the blank after
  // them is cut off.
  EXPECT_NE(frame.find("right"), std::string::npos);
  EXPECT_EQ(frame.find("right e"), std::string::npos) << "nothing past column 70";
  EXPECT_EQ(frame.find("\x1b[25;"), std::string::npos) << "nothing below row 24";
  // The grid's cursor at 25;80 moves up with its row to 24, and its column is held at 70.
  EXPECT_NE(frame.find("\x1b[24;70H\x1b[?25h"), std::string::npos) << "the cursor stays inside";
  EXPECT_EQ(RenderLeave(g, View{24, 70}), "\x1b[0m\x1b[24;1H\r\n\x1b[?25h");
}

}  // namespace
}  // namespace lotrin::plat

// The local screen's ANSI driver: bytes in, cells and cursor out. Every case
// is also run split in two at every byte and fed one byte at a time, which
// must give the same screen.
#include "platform/ansi.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lotrin::plat {
namespace {

struct Expect {
  int row, col;
  char ch;
  int attr;  // -1: not checked
};

struct Case {
  const char* name;
  std::string in;
  int row, col;  // cursor afterwards
  std::vector<Expect> cells;
  int scrollBottom = 25;
  int bells = 0;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Hand-worked cases. Attributes: fg + 16 x bg + 80h blink, PC colour order
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey).
std::vector<Case> Cases() {
  return {
      {"plain text", "AB", 1, 3, {{1, 1, 'A', 0x07}, {1, 2, 'B', 0x07}, {1, 3, ' ', 0x07}}},
      {"cursor position", "\x1b[5;16H*", 5, 17, {{5, 16, '*', 0x07}}},
      {"door form with ;H", "\x1b[2;16;H*", 2, 17, {{2, 16, '*', -1}}},
      {"f form", "\x1b[7;3f*", 7, 4, {{7, 3, '*', -1}}},
      {"position defaults", "\x1b[5;16H\x1b[H*", 1, 2, {{1, 1, '*', -1}}},
      {"empty row", "\x1b[;9H*", 1, 10, {{1, 9, '*', -1}}},
      {"zero is one", "\x1b[0;0H*", 1, 2, {{1, 1, '*', -1}}},
      {"huge position clamps", "\x1b[99999;99999H", 25, 80, {}},
      {"huge position then a char wraps and scrolls",
       "\x1b[99999;99999H*",
       25,
       1,
       {{24, 80, '*', -1}, {25, 80, ' ', -1}}},
      {"relative moves", "\x1b[10;10H\x1b[3A\x1b[2B\x1b[5C\x1b[4D*", 9, 12, {{9, 11, '*', -1}}},
      {"zero count moves one", "\x1b[5;5H\x1b[0A\x1b[B\x1b[0B*", 6, 6, {{6, 5, '*', -1}}},
      {"moves clamp at the edges",
       "\x1b[3;3H\x1b[99A\x1b[99D*\x1b[99B\x1b[99C",
       25,
       80,
       {{1, 1, '*', -1}}},
      {"save and restore", "\x1b[4;7H\x1b[s\x1b[20;20H\x1b[u*", 4, 8, {{4, 7, '*', -1}}},

      {"bright yellow on blue", "\x1b[1;33;44mX", 1, 2, {{1, 1, 'X', 0x1E}}},
      {"door white on black", "\x1b[0;1;37;40mX", 1, 2, {{1, 1, 'X', 0x0F}}},
      {"door blink form", "\x1b[1;5;33;44mX", 1, 2, {{1, 1, 'X', 0x9E}}},
      {"ANSI to PC colours",
       "\x1b[31mA\x1b[32;41mB\x1b[36;45mC\x1b[35;46mD\x1b[34;43mE\x1b[30;47mF",
       1,
       7,
       {{1, 1, 'A', 0x04},
        {1, 2, 'B', 0x42},
        {1, 3, 'C', 0x53},
        {1, 4, 'D', 0x35},
        {1, 5, 'E', 0x61},
        {1, 6, 'F', 0x70}}},
      {"bold stays over a colour change", "\x1b[1m\x1b[34mX", 1, 2, {{1, 1, 'X', 0x09}}},
      {"ESC[m resets", "\x1b[1;5;31;44m\x1b[mX", 1, 2, {{1, 1, 'X', 0x07}}},
      {"ESC[0;m resets", "\x1b[1;31m\x1b[0;mX", 1, 2, {{1, 1, 'X', 0x07}}},
      {"ESC[;;;;m resets", "\x1b[1;31;42m\x1b[;;;;mX", 1, 2, {{1, 1, 'X', 0x07}}},
      {"reverse and back",
       "\x1b[1;33;44m\x1b[7mX\x1b[27mY",
       1,
       3,
       {{1, 1, 'X', 0x69}, {1, 2, 'Y', 0x1E}}},
      {"22 and 25", "\x1b[1;5;32m\x1b[22mX\x1b[25mY", 1, 3, {{1, 1, 'X', 0x82}, {1, 2, 'Y', 0x02}}},
      {"39 and 49", "\x1b[33;44m\x1b[39;49mX", 1, 2, {{1, 1, 'X', 0x07}}},

      {"2J clears in the current attribute and homes",
       "ABC\x1b[9;9HD\x1b[1;37;41m\x1b[2J",
       1,
       1,
       {{1, 1, ' ', 0x4F}, {9, 9, ' ', 0x4F}, {13, 40, ' ', 0x4F}, {25, 80, ' ', 0x4F}}},
      {"form feed clears and homes",
       "ABC\x1b[9;9H\x1b[44m\x0c",
       1,
       1,
       {{1, 1, ' ', 0x17}, {25, 80, ' ', 0x17}}},
      {"0J",
       "AB\r\nCD\r\nEF\x1b[2;2H\x1b[32m\x1b[J",
       2,
       2,
       {{1, 2, 'B', 0x07},
        {2, 1, 'C', 0x07},
        {2, 2, ' ', 0x02},
        {3, 1, ' ', 0x02},
        {25, 80, ' ', 0x02}}},
      {"1J",
       "AB\r\nCD\r\nEF\x1b[2;2H\x1b[1J",
       2,
       2,
       {{1, 1, ' ', -1},
        {1, 2, ' ', -1},
        {2, 1, ' ', -1},
        {2, 2, ' ', -1},
        {2, 3, ' ', -1},
        {3, 1, 'E', -1}}},
      {"K",
       "ABCDEFGH\x1b[1;4H\x1b[44m\x1b[K",
       1,
       4,
       {{1, 3, 'C', 0x07},
        {1, 4, ' ', 0x17},
        {1, 8, ' ', 0x17},
        {1, 80, ' ', 0x17},
        {2, 1, ' ', 0x07}}},
      {"1K", "ABCDEFGH\x1b[1;4H\x1b[1K", 1, 4, {{1, 1, ' ', -1}, {1, 4, ' ', -1}, {1, 5, 'E', -1}}},
      {"2K", "ABCDEFGH\x1b[1;4H\x1b[2K", 1, 4, {{1, 1, ' ', -1}, {1, 8, ' ', -1}}},

      {"CR", "AB\rC", 1, 2, {{1, 1, 'C', -1}, {1, 2, 'B', -1}}},
      {"LF keeps the column", "AB\nC", 2, 4, {{2, 3, 'C', -1}}},
      {"BS moves without erasing", "ABC\b\bX", 1, 3, {{1, 2, 'X', -1}, {1, 3, 'C', -1}}},
      {"BS stops at column 1", "\b\bX", 1, 2, {{1, 1, 'X', -1}}},
      {"TAB stops",
       "A\tB\x1b[2;8H\tC\x1b[3;9H\tD",
       3,
       18,
       {{1, 9, 'B', -1}, {2, 9, 'C', -1}, {3, 17, 'D', -1}}},
      {"TAB at the end of a row", "\x1b[1;79H\tB", 2, 1, {{1, 80, 'B', -1}}},
      {"BEL counted, not shown", "A\aB\a", 1, 3, {{1, 2, 'B', -1}}, 25, 2},
      {"NUL ignored", std::string("A\0B", 3), 1, 3, {{1, 2, 'B', -1}}},
      {"controls shown as glyphs",
       "\x01\x0b\x0e\x1a\x1c\x1f\x7f\xc9\xff",
       1,
       10,
       {{1, 1, '\x01', -1},
        {1, 2, '\x0b', -1},
        {1, 3, '\x0e', -1},
        {1, 4, '\x1a', -1},
        {1, 5, '\x1c', -1},
        {1, 6, '\x1f', -1},
        {1, 7, '\x7f', -1},
        {1, 8, '\xc9', -1},
        {1, 9, '\xff', -1}}},
      {"ESC and a non-[ byte are dropped",
       "A\x1b"
       "7B\x1bM",
       1,
       3,
       {{1, 2, 'B', -1}, {1, 3, ' ', -1}}},
      {"ESC ESC [ still starts a sequence", "\x1b\x1b[3;3H*", 3, 4, {{3, 3, '*', -1}}},

      {"wrap at column 80 at once",
       "\x1b[1;79HABC",
       2,
       2,
       {{1, 79, 'A', -1}, {1, 80, 'B', -1}, {2, 1, 'C', -1}}},
      {"80 characters end on the next row",
       Repeat("x", 80),
       2,
       1,
       {{1, 80, 'x', -1}, {2, 1, ' ', -1}}},
      {"LF at row 25 scrolls",
       "\x1b[1;1HONE\x1b[2;1HTWO\x1b[25;1HEND\n",
       25,
       4,
       {{1, 1, 'T', -1}, {1, 3, 'O', -1}, {24, 1, 'E', -1}, {24, 3, 'D', -1}, {25, 1, ' ', -1}}},
      {"LF at scroll bottom 23 scrolls rows 1-23 only",
       "\x1b[24;1HBAR\x1b[2;1HTWO\x1b[23;1HEND\n",
       23,
       4,
       {{1, 1, 'T', -1}, {22, 1, 'E', -1}, {23, 1, ' ', -1}, {24, 1, 'B', -1}, {24, 3, 'R', -1}},
       23},
      {"wrap at 23;80 with scroll bottom 23",
       "\x1b[24;1HBAR\x1b[23;80HXY",
       23,
       2,
       {{22, 80, 'X', -1}, {23, 80, ' ', -1}, {23, 1, 'Y', -1}, {24, 1, 'B', -1}},
       23},
      {"LF below the scroll region stops at row 25",
       "\x1b[1;1HTOP\x1b[25;1HA\nB",
       25,
       3,
       {{1, 1, 'T', -1}, {25, 1, 'A', -1}, {25, 2, 'B', -1}},
       23},

      {"40 parameters keep the first 16",
       "\x1b[" + Repeat("31;", 39) + "44mX",
       1,
       2,
       {{1, 1, 'X', 0x04}}},
      {"40 empty parameters", "\x1b[" + Repeat(";", 40) + "HX", 1, 2, {{1, 1, 'X', -1}}},
      {"huge values are capped",
       "\x1b[5;5H\x1b[99999999999999999999A\x1b[1;99999999999999999999;31mX",
       1,
       6,
       {{1, 5, 'X', 0x0C}}},
      {"private sequences dropped", "\x1b[?25l\x1b[?7hX", 1, 2, {{1, 1, 'X', 0x07}}},
      {"intermediate dropped", "\x1b[1 q\x1b[2!pX", 1, 2, {{1, 1, 'X', -1}}},
      {"unknown final dropped", "\x1b[5Z\x1b[3SX", 1, 2, {{1, 1, 'X', -1}}},
      {"control byte breaks a sequence off",
       "AB\x1b[5\rX",
       1,
       2,
       {{1, 1, 'X', -1}, {1, 2, 'B', -1}}},
      {"ESC inside a sequence starts a new one", "\x1b[5\x1b[2;3HX", 2, 4, {{2, 3, 'X', -1}}},
  };
}

struct Screen {
  Grid g;
  AnsiState st;
};

Screen Fresh(const Case& c) {
  Screen s;
  GridClear(s.g, 0x07);
  s.st.scrollBottom = c.scrollBottom;
  return s;
}

void Check(const Case& c, const Screen& s, const std::string& how) {
  EXPECT_EQ(s.g.row, c.row) << c.name << how;
  EXPECT_EQ(s.g.col, c.col) << c.name << how;
  EXPECT_EQ(s.st.bells, c.bells) << c.name << how;
  for (const Expect& e : c.cells) {
    const Cell& cell = s.g.At(e.row, e.col);
    EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(e.ch))
        << c.name << how << " at " << e.row << "," << e.col;
    if (e.attr >= 0) {
      EXPECT_EQ(cell.attr, e.attr) << c.name << how << " at " << e.row << "," << e.col;
    }
  }
}

TEST(Ansi, Cases) {
  for (const Case& c : Cases()) {
    Screen s = Fresh(c);
    AnsiWrite(s.g, s.st, c.in);
    Check(c, s, "");
  }
}

TEST(Ansi, CasesSplitAtEveryByte) {
  for (const Case& c : Cases()) {
    Screen whole = Fresh(c);
    AnsiWrite(whole.g, whole.st, c.in);
    for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
      Screen s = Fresh(c);
      AnsiWrite(s.g, s.st, std::string_view(c.in).substr(0, cut));
      AnsiWrite(s.g, s.st, std::string_view(c.in).substr(cut));
      const std::string how = " (split at " + std::to_string(cut) + ")";
      Check(c, s, how);
      EXPECT_EQ(s.g.cells, whole.g.cells) << c.name << how;
    }
    Screen s = Fresh(c);
    for (char ch : c.in) AnsiWrite(s.g, s.st, std::string_view(&ch, 1));
    Check(c, s, " (byte by byte)");
    EXPECT_EQ(s.g.cells, whole.g.cells) << c.name << " (byte by byte)";
  }
}

TEST(Ansi, ResetKeepsScrollRegionAndBells) {
  Grid g;
  AnsiState st;
  st.scrollBottom = 23;
  AnsiWrite(g, st, "\a\x1b[1;5;31;44m\x1b[12");  // a colour and half a sequence
  AnsiReset(st);
  AnsiWrite(g, st, "HX");  // the half sequence is gone: H and X are text
  EXPECT_EQ(g.At(1, 1), (Cell{'H', 0x07}));
  EXPECT_EQ(g.At(1, 2), (Cell{'X', 0x07}));
  EXPECT_EQ(st.scrollBottom, 23);
  EXPECT_EQ(st.bells, 1);
}

TEST(Ansi, HostileStateAndCursorFromOutsideAreClamped) {
  Grid g;
  AnsiState st;
  g.row = 999;
  g.col = -5;
  st.scrollBottom = 400;
  AnsiWrite(g, st, "Z\n");
  EXPECT_EQ(g.At(24, 1).ch, 'Z');  // written at 25,1 then scrolled by the clamped region
  EXPECT_EQ(g.row, 25);
}

// Random bytes rich in sequence material: the cursor stays on the screen
// after every write and nothing is touched outside the grid (the sanitizers
// see to the latter).
TEST(Ansi, RandomBytesNeverLeaveTheScreen) {
  std::mt19937 rng(20261220);
  const char pool[] = "\x1b[;0123456789HfABCDJKmsu?\r\n\b\t\a\x0c\x00 x\xc4\xff";
  std::uniform_int_distribution<int> pick(0, sizeof(pool) - 2), len(1, 64), bottom(1, 25);
  Grid g;
  AnsiState st;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    for (int n = len(rng); n > 0; --n) chunk.push_back(pool[pick(rng)]);
    if (round % 1000 == 0) st.scrollBottom = bottom(rng);
    AnsiWrite(g, st, chunk);
    ASSERT_GE(g.row, 1);
    ASSERT_LE(g.row, kRows);
    ASSERT_GE(g.col, 1);
    ASSERT_LE(g.col, kCols);
    ASSERT_LE(st.nparams, 17);
  }
}

}  // namespace
}  // namespace lotrin::plat

// The local screen's direct primitives on the 80 x 25 grid: frames of every
// style, boxes, the scroll above the status bar, block moves that overlap,
// saving and restoring rectangles.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_rig.h"

namespace lotrin {
namespace {

using testing::ConsoleRig;

// Takes the row first and 1-based columns, with both ends included. It reads characters only, so
// colours need their own check through AttrAt.
std::string Chars(const ConsoleRig& r, int row, int from, int to) {
  std::string s;
  for (int col = from; col <= to; ++col) s += static_cast<char>(r.c.screen.grid.At(row, col).ch);
  return s;
}

TEST(LocalScreen, FramesOfEveryStyle) {
  struct Case {
    FrameStyle style;
    const char* corners;  // top-left, top-right, bottom-left, bottom-right
    char horizontal, vertical;
  };
  // The last case casts a plain character that names no style: the frame is then drawn with that
  // character on every side and corner.
  const Case cases[] = {
      {FrameStyle::kBlank, "    ", ' ', ' '},
      {FrameStyle::kSingle, "\xDA\xBF\xC0\xD9", '\xC4', '\xB3'},
      {FrameStyle::kDouble, "\xC9\xBB\xC8\xBC", '\xCD', '\xBA'},
      {FrameStyle::kDoubleSides, "\xD6\xB7\xD3\xBD", '\xC4', '\xBA'},
      {FrameStyle::kDoubleRules, "\xD5\xB8\xD4\xBE", '\xCD', '\xB3'},
      {static_cast<FrameStyle>('*'), "****", '*', '*'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.style));
    ConsoleRig r;
    DrawFrame(r.c, 10, 5, 14, 8, {pc::kYellow, pc::kBlue}, k.style);
    // Corners stand in columns 10 and 14, which leaves columns 11 to 13, three cells, for the
    // rule.
    const std::string h(3, k.horizontal);
    EXPECT_EQ(Chars(r, 5, 10, 14), k.corners[0] + h + k.corners[1]);
    for (int row = 6; row <= 7; ++row) {
      EXPECT_EQ(Chars(r, row, 10, 10), std::string(1, k.vertical));
      EXPECT_EQ(Chars(r, row, 14, 14), std::string(1, k.vertical));
      EXPECT_EQ(Chars(r, row, 11, 13), "   ") << "a frame leaves its inside alone";
      EXPECT_EQ(r.AttrAt(row, 12), 0x07);
    }
    EXPECT_EQ(Chars(r, 8, 10, 14), k.corners[2] + h + k.corners[3]);
    // Yellow is 14 and blue is 1, so the attribute is 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(r.AttrAt(5, 10), 0x1E);
    EXPECT_EQ(r.AttrAt(8, 14), 0x1E);
  }
}

TEST(LocalScreen, BoxOnTheStatusBarRowsHasNoInside) {
  ConsoleRig r;
  GotoRowCol(r.c, 3, 3);
  // Two rows are all border, top and bottom, so even a blank frame must paint all 160 cells.
  DrawBox(r.c, 1, 24, 80, 25, {pc::kBlack, pc::kLightGrey}, FrameStyle::kBlank);
  for (int row = 24; row <= 25; ++row) {
    EXPECT_EQ(Chars(r, row, 1, 80), std::string(80, ' '));
    // Stops at the first wrong cell instead of reporting up to 160 of them.
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(r.AttrAt(row, col), 0x70) << row << "," << col;
  }
  EXPECT_EQ(r.AttrAt(23, 1), 0x07);
}

TEST(LocalScreen, ScrollAboveTheBarKeepsRowTwentyThreesColours) {
  ConsoleRig r;
  // Each row's attribute is its own number, so after the scroll a cell's colour tells which row it
  // came from.
  for (int row = 1; row <= 23; ++row) {
    VideoWrite(r.c, 1, row, static_cast<std::uint8_t>(row), "row " + std::to_string(row));
  }
  DrawBox(r.c, 1, 24, 80, 25, {pc::kBlack, pc::kLightGrey}, FrameStyle::kBlank);
  ScrollUp(r.c, 1, 1, 80, 23);
  EXPECT_EQ(Chars(r, 1, 1, 5), "row 2");
  EXPECT_EQ(r.AttrAt(1, 1), 2);
  EXPECT_EQ(Chars(r, 22, 1, 6), "row 23");
  EXPECT_EQ(Chars(r, 23, 1, 80), std::string(80, ' '));
  EXPECT_EQ(r.AttrAt(23, 1), 23) << "the freed row keeps its colours";
  EXPECT_EQ(r.AttrAt(24, 1), 0x70) << "the bar is not touched";
}

TEST(LocalScreen, OverlappingMovesAndSavedRectangles) {
  struct Case {
    const char* name;
    int destX, destY;
    const char* row5;  // columns 1-8 after the move
  };
  // Moving right, columns 1-2 keep "ab" and the whole text lands from column 3; a plain forward
  // copy would reread cells it had just written and repeat "ab". Moving to column 0 drops "a",
  // puts "bcdef" in columns 1-5 and leaves the old "f" in column 6. Moving down leaves row 5 as it
  // was, since the source is not blanked.
  const Case cases[] = {
      {"right by two", 3, 5, "ababcdef"},
      {"left off the screen: the first cell is dropped", 0, 5, "bcdeff  "},
      {"down by one", 1, 6, "abcdef  "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConsoleRig r;
    VideoWrite(r.c, 1, 5, 0x07, "abcdef");
    MoveBlock(r.c, 1, 5, 6, 5, k.destX, k.destY);
    EXPECT_EQ(Chars(r, 5, 1, 8), k.row5);
  }
  ConsoleRig r;
  VideoWrite(r.c, 1, 1, 0x1F, "keep me");
  const auto saved = SaveRect(r.c, 1, 1, 7, 1);
  VideoWrite(r.c, 1, 1, 0x07, "changed");
  RestoreRect(r.c, 1, 1, 7, 1, saved);
  EXPECT_EQ(Chars(r, 1, 1, 7), "keep me");
  EXPECT_EQ(r.AttrAt(1, 1), 0x1F);
  // The right column, 4, lies before the left one, 5, so there is nothing to save.
  EXPECT_TRUE(SaveRect(r.c, 5, 5, 4, 5).empty());
}

}  // namespace
}  // namespace lotrin

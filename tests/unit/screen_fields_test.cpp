// The game screen's fields: each clears and shows where the screen's layout
// puts it, in its colours (read back from the local screen the console
// writes into), every field sits on the game's part of the 80 x 25 screen,
// and clearing one field never blanks another. The caller's bytes for a
// turn are checked in tests/e2e/bytes_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/output.h"
#include "console/video.h"
#include "console_rig.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "game/gamestate.h"

namespace lotrin {
namespace {

constexpr int kLastGameRow = 23;  // rows 24 and 25 are the status bar's
constexpr int kLastColumn = 80;

struct Cell {
  int row, col;
};

std::vector<Field> AllFields() {
  std::vector<Field> all;
  for (int i = 0; i < static_cast<int>(Field::kCount); ++i) all.push_back(static_cast<Field>(i));
  return all;
}

std::string Name(Field f) {
  return "field " + std::to_string(static_cast<int>(f));
}

// Does the area field f blanks hold the cell?
bool Clears(const ScreenField& f, Cell c) {
  return f.clearWidth > 0 && c.row >= f.row && c.row < f.row + f.rows && c.col >= f.col &&
         c.col < f.col + f.clearWidth;
}

// A screen of marks, so that every cell a field writes shows.
class ScreenFieldsDrawn : public ::testing::Test {
 protected:
  static constexpr std::uint8_t kMark = '#';
  static constexpr std::uint8_t kMarkAttr = 0x07;

  // The door's record the game's screen code reads, through the rig's
  // console made on it.
  DoorInfoRecord door;
  testing::ConsoleRig rig{door};
  Game game{rig.c};

  void SetUp() override {
    door.LocalMode = true;
    door.GraphicsMode = Graphics::kColour;
    door.StatusBar = false;
    door.TimeLeft = 1000;
    // The console and the local screen agree on light grey to start with,
    // so that every field's own colour is sent.
    rig.c.out.Cur = {pc::kLightGrey, pc::kBlack};
    SetColour(rig.c, {pc::kLightGrey, pc::kBlack});
    Marked(rig.c.screen.grid);
  }

  static void Marked(plat::Grid& g) {
    for (auto& row : g.cells) {
      for (auto& cell : row) cell = plat::Cell{kMark, kMarkAttr};
    }
  }

  // The cells a text written from row, col takes, wrapping at column 80.
  static void Put(plat::Grid& g, int row, int col, std::uint8_t attr, const std::string& text) {
    for (char c : text) {
      g.At(row, col) = plat::Cell{static_cast<std::uint8_t>(c), attr};
      if (++col > plat::kCols) {
        col = 1;
        ++row;
      }
    }
  }

  void ExpectScreen(const plat::Grid& want) {
    for (int r = 1; r <= plat::kRows; ++r) {
      for (int c = 1; c <= plat::kCols; ++c) {
        const plat::Cell& got = rig.c.screen.grid.At(r, c);
        const plat::Cell& exp = want.At(r, c);
        EXPECT_EQ(got.ch, exp.ch) << "character at row " << r << " column " << c;
        EXPECT_EQ(got.attr, exp.attr) << "colour at row " << r << " column " << c;
      }
    }
  }
};

TEST_F(ScreenFieldsDrawn, ClearsBlankTheirCellsOnly) {
  struct Case {
    const char* name;
    std::function<void(Console&)> clear;
    int firstRow, lastRow, col, width;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"prompt line", ClearPromptLine, 2, 2, 16, 62, 0x0F},
      {"wager", ClearWagerField, 3, 3, 3, 8, 0x0A},
      {"minutes", ClearMinutesField, 7, 7, 3, 8, 0x0A},
      {"coins", ClearCoinsField, 11, 11, 3, 9, 0x0A},
      {"coin value", ClearCoinValueField, 15, 15, 2, 10, 0x0A},
      {"turns", ClearTurnsField, 23, 23, 3, 8, 0x0A},
      {"menu key", ClearMenuKeyField, 21, 21, 48, 2, 0x1B},
      {"banner area", ClearBannerArea, 5, 16, 16, 39, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Marked(rig.c.screen.grid);
    c.clear(rig.c);
    plat::Grid want;
    Marked(want);
    for (int r = c.firstRow; r <= c.lastRow; ++r) {
      Put(want, r, c.col, c.attr, std::string(static_cast<std::size_t>(c.width), ' '));
    }
    ExpectScreen(want);
  }
}

TEST_F(ScreenFieldsDrawn, ShowsLandInPlaceAndCut) {
  game.state.CoinMinutes = 3;
  game.state.MaxTurns = 7;
  game.state.PlayerName = "Ann Other";
  const std::string longPrompt(120, 'p');
  struct Case {
    const char* name;
    std::function<void(Console&)> show;
    int row, col;
    std::string text;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"prompt line cut to 100", [&](Console& con) { ShowPrompt(con, longPrompt); }, 2, 16,
       std::string(100, 'p'), 0x0A},
      {"wager cut to 5", [](Console& con) { ShowWagerField(con, "123456789"); }, 3, 3, "12345",
       0x0A},
      {"minutes cut to 5", [](Console& con) { ShowMinutesField(con, 1234567); }, 7, 3, "12345",
       0x0A},
      {"coins in full", [](Console& con) { ShowCoinsField(con, 1234567); }, 11, 3, "1234567", 0x0A},
      {"coin value", [&](Console&) { ShowCoinValueField(game); }, 15, 2, " 3 mins", 0x0A},
      {"turn limit", [&](Console&) { ShowMaxTurnsField(game); }, 19, 3, "7", 0x0A},
      {"turns", [](Console& con) { ShowTurnsField(con, 12); }, 23, 3, "12", 0x0A},
      {"version", ShowVersionField, 23, 15, " Lotrin - 3.0", 0x0B},
      {"player", [&](Console&) { ShowPlayerField(game); }, 23, 39, "Player: Ann Other", 0x0B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Marked(rig.c.screen.grid);
    c.show(rig.c);
    plat::Grid want;
    Marked(want);
    Put(want, c.row, c.col, c.attr, c.text);
    ExpectScreen(want);
  }
}

TEST_F(ScreenFieldsDrawn, MenuCursorIsParkedWithoutText) {
  ParkMenuCursor(rig.c);
  plat::Grid want;
  Marked(want);
  ExpectScreen(want);
  EXPECT_EQ(rig.c.screen.grid.row, 21);
  EXPECT_EQ(rig.c.screen.grid.col, 48);
}

TEST(ScreenFields, EachEntryIsItsOwnField) {
  for (Field f : AllFields()) EXPECT_EQ(FieldLayout(f).id, f) << Name(f);
}

TEST(ScreenFields, StayOnTheGameRowsAndInsideTheScreen) {
  for (Field id : AllFields()) {
    const ScreenField& f = FieldLayout(id);
    SCOPED_TRACE(Name(id));
    EXPECT_GE(f.row, 1);
    EXPECT_GE(f.rows, 1);
    EXPECT_LE(f.row + f.rows - 1, kLastGameRow);
    EXPECT_GE(f.col, 1);
    EXPECT_LE(f.col + f.clearWidth - 1, kLastColumn);
    EXPECT_GE(f.clearWidth, 0);
  }
}

TEST(ScreenFields, ClearingOneFieldLeavesTheOthers) {
  for (Field a : AllFields()) {
    const ScreenField& fa = FieldLayout(a);
    for (Field b : AllFields()) {
      if (a == b) continue;
      // The title bar sits on the prompt line and is drawn again after it.
      if (a == Field::kPromptLine && b == Field::kTitleBar) continue;
      const ScreenField& fb = FieldLayout(b);
      // Every cell b blanks, or b's first cell when it is never cleared.
      const int width = fb.clearWidth > 0 ? fb.clearWidth : 1;
      for (int r = fb.row; r < fb.row + fb.rows; ++r) {
        for (int c = fb.col; c < fb.col + width; ++c) {
          EXPECT_FALSE(Clears(fa, {r, c})) << "clearing " << Name(a) << " blanks row " << r
                                           << " column " << c << " of " << Name(b);
        }
      }
    }
  }
}

}  // namespace
}  // namespace lotrin

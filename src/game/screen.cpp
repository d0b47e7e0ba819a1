// The game screen: the title-screen file as background, the fields the game
// rewrites in place, the banner art and the title bar.
#include <string>

#include "common/text.h"
#include "console/console.h"
#include "console/display.h"
#include "console/output.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// Banner rows 5 to 16 in code page 437.
constexpr const char* kBanner[12] = {
    " \xD2  \xD2\xD6\xB7 \xD2\xD2\xC4\xC4\xB7\xD6\xC4\xC4\xB7\xD6\xC4\xB7  \xBA   "
    "\xC9\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCB\xBB   ",
    " \xBA  \xBA\xBA\xD3\xB7\xBA\xBA  \xBA\xC7\xC4  \xC7\xC4\xD0\xB7 \xBA   \xBA\xBA      \xBA\xBA "
    "  ",
    " \xD3\xC4\xC4\xBD\xD0 \xD3\xBD\xD0\xC4\xC4\xBD\xD3\xC4\xC4\xBD\xD0  \xD0 \xBA   \xC8\xBC      "
    "\xBA\xBA   ",
    "        \xD6\xC4\xC4\xC4\xC4\xB7        \xBA           \xBA\xBA   ",
    "             \xBA        \xBA           \xBA\xBA   ",
    "             \xBA        \xBA           \xBA\xBA   ",
    "             \xBA        \xBA           \xBA\xBA   ",
    "             \xD0        \xBA           \xBA\xBA   ",
    "                      \xBA           \xC8\xBC   ",
    " \xD6\xC4\xC4\xB7 \xD2  \xD2 \xD6\xC4\xC4\xB7 \xD6\xB7 \xD2  \xBA   \xB8        \xB8   ",
    " \xC7\xC4   \xD3\xB7\xD6\xBD \xC7\xC4   \xBA\xD3\xB7\xBA  \xBA   \xD4\xB5  FOR  \xB3   ",
    " \xD3\xC4\xC4\xBD  \xD3\xBD  \xD3\xC4\xC4\xBD \xD0 \xD3\xBD  \xBA    \xCF       \xCF   ",
};

struct Span {
  int from, to;
};
// Yellow columns of each banner row (1 = the row's first character).
const std::vector<Span> kYellowSpans[12] = {
    {{2, 2}, {5, 7}, {9, 20}},
    {{2, 2}, {5, 10}, {13, 15}, {18, 21}},
    {{2, 6}, {8, 18}, {21, 21}},
    {},
    {},
    {},
    {},
    {},
    {},
    {{2, 20}, {27, 36}},
    {{2, 20}, {27, 36}},
    {{2, 20}, {27, 36}},
};

bool Yellow(int row, int col) {
  for (const Span& s : kYellowSpans[row]) {
    if (col >= s.from && col <= s.to) return true;
  }
  return false;
}

std::string BannerRow(const DoorInfoRecord& door, int i) {
  std::string text = kBanner[i];
  if (door.GraphicsMode != Graphics::kColour) return text;
  std::string out = i == 0 ? "\x1b[0;1;37;42m" : "\x1b[42m";
  int colour = -1;  // 1 yellow, 0 white
  for (std::size_t c = 0; c < text.size(); ++c) {
    int want = Yellow(i, static_cast<int>(c) + 1) ? 1 : 0;
    if (want != colour) {
      out += want ? "\x1b[33m" : "\x1b[37m";
      colour = want;
    }
    out += text[c];
  }
  out += i == 11 ? "\x1b[0m" : "\x1b[40m";
  return out;
}

// Light green on black, the colour of most fields; bright white on black,
// the banner area's, the prompt line's blanks and what the title bar leaves.
constexpr Colour kGreen{pc::kLightGreen, pc::kBlack};
constexpr Colour kWhite{pc::kWhite, pc::kBlack};
// The title bar's yellow, the version's and the player's light cyan, and
// the menu key's: shown light red, cleared light cyan on blue.
constexpr Colour kYellow{pc::kYellow, pc::kBlack};
constexpr Colour kCyan{pc::kLightCyan, pc::kBlack};
constexpr Colour kCyanOnBlue{pc::kLightCyan, pc::kBlue};
constexpr Colour kRed{pc::kLightRed, pc::kBlack};

// The game screen's fields. The coin-value field starts one column left of
// its neighbours and its text opens with a blank; the menu key is cleared in
// blue and its cursor parked in red, with no text.
// clang-format off
constexpr ScreenField kFields[] = {
    // id                   row col rows clear  clear colour  show colour   cut
    {Field::kPromptLine,    2,  16, 1,   62,    kWhite,       kGreen,       100},
    {Field::kTitleBar,      2,  36, 1,   0,     kYellow,      kYellow,      kWholeText},
    {Field::kWager,         3,  3,  1,   8,     kGreen,       kGreen,       5},
    {Field::kMinutes,       7,  3,  1,   8,     kGreen,       kGreen,       5},
    {Field::kCoins,         11, 3,  1,   9,     kGreen,       kGreen,       kWholeText},
    {Field::kCoinValue,     15, 2,  1,   10,    kGreen,       kGreen,       kWholeText},
    {Field::kTurnLimit,     19, 3,  1,   0,     kGreen,       kGreen,       kWholeText},
    {Field::kTurns,         23, 3,  1,   8,     kGreen,       kGreen,       kWholeText},
    {Field::kVersion,       23, 15, 1,   0,     kCyan,        kCyan,        kWholeText},
    {Field::kPlayer,        23, 39, 1,   0,     kCyan,        kCyan,        kWholeText},
    {Field::kMenuKey,       21, 48, 1,   2,     kCyanOnBlue,  kRed,         0},
    {Field::kBannerArea,    5,  16, 12,  39,    kWhite,       kWhite,       kWholeText},
};
// clang-format on

constexpr bool InFieldOrder() {
  int i = 0;
  for (const ScreenField& f : kFields) {
    if (static_cast<int>(f.id) != i++) return false;
  }
  return i == static_cast<int>(Field::kCount);
}
static_assert(InFieldOrder(), "one entry per field, in the order of Field");

// Every write of the game screen goes out here, the one place a colour
// becomes the console's arguments.
void Send(Console& c, Colour colour, std::string_view text) {
  PutText(c, colour, text);
}

}  // namespace

const ScreenField& FieldLayout(Field f) {
  return kFields[static_cast<int>(f)];
}

void ClearField(Console& c, Field id) {
  const ScreenField& f = FieldLayout(id);
  const std::string blanks(static_cast<std::size_t>(f.clearWidth), ' ');
  for (int r = f.row + f.rows - 1; r >= f.row; --r) Send(c, f.clearColour, At(r, f.col) + blanks);
}

void ShowField(Console& c, Field id, std::string_view text) {
  const ScreenField& f = FieldLayout(id);
  Send(c, f.showColour, At(f.row, f.col) + std::string(text.substr(0, f.maxShown)));
}

void ClearPromptLine(Console& c) {
  ClearField(c, Field::kPromptLine);
}

void PauseOnPromptLine(Console& c, std::string_view text, Colour colour) {
  const ScreenField& at = FieldLayout(Field::kTitleBar);
  ClearPromptLine(c);
  GotoRowCol(c, at.row, at.col);
  PromptKey(c, text, colour);
  ClearPromptLine(c);
}
void ShowPrompt(Console& c, std::string_view text) {
  ShowField(c, Field::kPromptLine, text);
}

void ClearWagerField(Console& c) {
  ClearField(c, Field::kWager);
}
void ShowWagerField(Console& c, std::string_view text) {
  ShowField(c, Field::kWager, text);
}

void ClearMinutesField(Console& c) {
  ClearField(c, Field::kMinutes);
}
void ShowMinutesField(Console& c, std::int32_t minutes) {
  ShowField(c, Field::kMinutes, IntText(minutes));
}

void ClearCoinsField(Console& c) {
  ClearField(c, Field::kCoins);
}
void ShowCoinsField(Console& c, std::int32_t coins) {
  ShowField(c, Field::kCoins, IntText(coins));
}

void ClearCoinValueField(Console& c) {
  ClearField(c, Field::kCoinValue);
}
void ShowCoinValueField(Game& g) {
  Console& c = g.con;
  std::string text = " ";
  text += IntText(g.state.CoinMinutes);
  text += " mins";
  ShowField(c, Field::kCoinValue, text);
}

void ShowMaxTurnsField(Game& g) {
  Console& c = g.con;
  ShowField(c, Field::kTurnLimit, IntText(g.state.MaxTurns));
}

void ClearTurnsField(Console& c) {
  ClearField(c, Field::kTurns);
}
void ShowTurnsField(Console& c, std::int16_t turns) {
  ShowField(c, Field::kTurns, IntText(turns));
}

void ShowVersionField(Console& c) {
  ShowField(c, Field::kVersion, std::string(" Lotrin - ") + "3.0");
}
void ShowPlayerField(Game& g) {
  Console& c = g.con;
  ShowField(c, Field::kPlayer, "Player: " + g.state.PlayerName.str());
}

void ClearMenuKeyField(Console& c) {
  ClearField(c, Field::kMenuKey);
}
void ParkMenuCursor(Console& c) {
  ShowField(c, Field::kMenuKey, "");
}

void ClearBannerArea(Console& c) {
  ClearField(c, Field::kBannerArea);
}

// Each row in two writes: the cursor, then the art with its own colours.
void DrawBanner(Console& c) {
  const ScreenField& f = FieldLayout(Field::kBannerArea);
  for (int r = f.row; r < f.row + f.rows; ++r) {
    Send(c, f.showColour, At(r, f.col));
    Send(c, f.showColour, BannerRow(c.door, r - f.row));
  }
}

void ShowTitleBar(Console& c) {
  const std::string sq(1, kSquare);
  if (c.door.GraphicsMode == Graphics::kColour) {
    ShowField(c, Field::kTitleBar,
              "\x1b[1;5;35m " + sq + " " + sq + " " + sq + " " + "\x1b[0;1;31m" + "Lotrin " +
                  "\x1b[5;35m" + sq + " " + sq + " " + sq + "  ");
  } else {
    ShowField(c, Field::kTitleBar,
              " " + sq + " " + sq + " " + sq + " Lotrin " + sq + " " + sq + " " + sq + "  ");
  }
  Send(c, kWhite, "\x1b[0;m");
}

void DrawGameScreen(Game& g) {
  Console& c = g.con;
  std::string file = g.door.ProgramDir.str() +
                     (g.door.GraphicsMode == Graphics::kColour ? "Lotrin.ANS" : "Lotrin.ASC");
  // A directory of that name is no title screen either.
  if (!plat::FileExists(file) || plat::IsDirectory(file)) Halt(ExitCode::kMissingScreen);
  ShowTextFile(c, file);
  ShowVersionField(c);
  ShowPlayerField(g);
  ShowMaxTurnsField(g);
  ShowTurnsField(c, g.state.TurnsToday);
}

void RedrawGameScreen(Game& g) {
  Console& c = g.con;
  DrawGameScreen(g);
  DrawBanner(c);
  ShowMinutesField(c, g.state.Minutes);
  ShowCoinsField(c, g.state.Coins);
  ShowCoinValueField(g);
  const ScreenField& key = FieldLayout(Field::kMenuKey);
  GotoRowCol(c, key.row, key.col);
}

}  // namespace lotrin

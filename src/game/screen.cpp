// The game screen: the title-screen file as background, the fields the game
// rewrites in place, the banner art and the title bar.
#include <string>

#include "bbslink/doorinfo.h"
#include "bbslink/text.h"
#include "console/display.h"
#include "console/output.h"
#include "game/game.h"
#include "game/gamestate.h"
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
const std::vector<Span> kYellow[12] = {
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
  for (const Span& s : kYellow[row]) {
    if (col >= s.from && col <= s.to) return true;
  }
  return false;
}

std::string BannerRow(int i) {
  std::string text = kBanner[i];
  if (DoorInfo.GraphicsMode != 1) return text;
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

}  // namespace

void ClearPromptLine() {
  PutText(0, 15, 0, At(2, 16) + std::string(62, ' '));
}

void ShowPrompt(std::string_view text) {
  PutText(0, 10, 0, At(2, 16) + std::string(text.substr(0, 100)));
}

void ClearWagerField() {
  PutText(0, 10, 0, At(3, 3) + std::string(8, ' '));
}
void ShowWagerField(std::string_view text) {
  PutText(0, 10, 0, At(3, 3) + std::string(text.substr(0, 5)));
}

void ClearMinutesField() {
  PutText(0, 10, 0, At(7, 3) + std::string(8, ' '));
}
void ShowMinutesField(std::int32_t minutes) {
  PutText(0, 10, 0, At(7, 3) + IntText(minutes).substr(0, 5));
}

void ClearCoinsField() {
  PutText(0, 10, 0, At(11, 3) + std::string(9, ' '));
}
void ShowCoinsField(std::int32_t coins) {
  PutText(0, 10, 0, At(11, 3) + IntText(coins));
}

void ClearCoinValueField() {
  PutText(0, 10, 0, At(15, 2) + std::string(10, ' '));
}
void ShowCoinValueField() {
  PutText(0, 10, 0, At(15, 2) + " " + IntText(GameState.CoinMinutes) + " mins");
}

void ShowMaxTurnsField() {
  PutText(0, 10, 0, At(19, 3) + IntText(GameState.MaxTurns));
}

void ClearTurnsField() {
  PutText(0, 10, 0, At(23, 3) + std::string(8, ' '));
}
void ShowTurnsField(std::int16_t turns) {
  PutText(0, 10, 0, At(23, 3) + IntText(turns));
}

void ShowVersionField() {
  PutText(0, 11, 0, At(23, 15) + " Lotrin - " + "3.0");
}
void ShowPlayerField() {
  PutText(0, 11, 0, At(23, 39) + "Player: " + GameState.PlayerName.str());
}

void ClearMenuKeyField() {
  PutText(1, 11, 0, At(21, 48) + "  ");
}
void ParkMenuCursor() {
  PutText(0, 12, 0, At(21, 48));
}

void ClearBannerArea() {
  for (int r = 16; r >= 5; --r) PutText(0, 15, 0, At(r, 16) + std::string(39, ' '));
}

void DrawBanner() {
  for (int r = 5; r <= 16; ++r) {
    PutText(0, 15, 0, At(r, 16));
    PutText(0, 15, 0, BannerRow(r - 5));
  }
}

void ShowTitleBar() {
  const std::string sq(1, kSquare);
  if (DoorInfo.GraphicsMode == 1) {
    PutText(0, 14, 0,
            At(2, 36) + "\x1b[1;5;35m" + " " + sq + " " + sq + " " + sq + " " + "\x1b[0;1;31m" +
                "Lotrin " + "\x1b[5;35m" + sq + " " + sq + " " + sq + "  ");
  } else {
    PutText(
        0, 14, 0,
        At(2, 36) + " " + sq + " " + sq + " " + sq + " Lotrin " + sq + " " + sq + " " + sq + "  ");
  }
  PutText(0, 15, 0, "\x1b[0;m");
}

void DrawGameScreen() {
  std::string file =
      DoorInfo.ProgramDir.str() + (DoorInfo.GraphicsMode == 1 ? "Lotrin.ANS" : "Lotrin.ASC");
  if (!FileExists(file)) Halt(ExitCode::kMissingScreen);
  ShowTextFile(file);
  ShowVersionField();
  ShowPlayerField();
  ShowMaxTurnsField();
  ShowTurnsField(GameState.TurnsToday);
}

void RedrawGameScreen() {
  DrawGameScreen();
  DrawBanner();
  ShowMinutesField(GameState.Minutes);
  ShowCoinsField(GameState.Coins);
  ShowCoinValueField();
  GotoRowCol(21, 48);
}

}  // namespace lotrin

// The game menu: the loop the caller spends the run in.
#include <malloc.h>

#include <cstdint>
#include <string>

#include "bbslink/timebank.h"
#include "common/text.h"
#include "console/console.h"
#include "console/fossil.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/kitend.h"

namespace lotrin {
namespace {

void Notice(int col, const char* const lines[6], const char* pause) {
  ClearBannerArea();
  for (int i = 0; i < 6; ++i) PutText(Con(), {11, 0}, At(8 + i, col) + lines[i]);
  PauseOnPromptLine(pause, {13, 0});
  DrawBanner();
  ShowTitleBar();
}

constexpr const char* kLastCoin[6] = {
    " You are not allowed to gamble your",    " last coin.  Show some dignity!  You",
    " might have just enough time to logoff", " the BBS if you leave now.  We hope do",
    " hope that you will come back again",    " tomorrow",
};

constexpr const char* kTurnLimit[6] = {
    " You have reached the maximum number", " of turns allowed for today.  The ",
    " House must have its limits, you",     " understand.  Thank you for playing",
    " Lotrin and we hope that you will",    " come back again tomorrow!",
};

void TurnLimitNotice() {
  GameState.TurnLimitReached = true;
  Notice(18, kTurnLimit, "     ---PAUSED---      ");
}

}  // namespace

void DealCoins() {
  GameState.Coins = 0;
  GameState.Wager = 0;
  // Minutes over the coin's value, rounded to the nearest coin, halves away
  // from zero.
  const std::int32_t m = GameState.Minutes, c = GameState.CoinMinutes;
  GameState.Coins = m < 0 ? -((-2 * m + c) / (2 * c)) : (2 * m + c) / (2 * c);
  ShowMinutesField(GameState.Minutes);
  ClearCoinsField();
  ShowCoinsField(GameState.Coins);
  GameState.StartCoins = GameState.Coins;
  ClearCoinValueField();
  ShowCoinValueField();
}

void RunGameMenu() {
  GameState.TurnLimitReached = false;
  DrawGameScreen();
  ClearPromptLine();
  GameState.EventMinutes = MinutesToEvent();
  if (GameState.EventMinutes < GameState.BankLimit) {
    ShowEventWarning();
  } else {
    DrawBanner();
  }
  DealCoins();
  SettleKitEndsFromHere();
  ShowTitleBar();
  Randomize();
  for (;;) {
    ClearMenuKeyField();
    ParkMenuCursor();
    // The caller may think for minutes here: the screen goes out first, then
    // the heap's free pages go back to the system while the door waits.
    FossilFlush(Con());
    LocalFlush(Con());
    malloc_trim(0);
    const std::uint8_t k = GetKeyIn(Con(), "HLPQR", 'P');
    PutText(Con(), {14, 1}, std::string(1, static_cast<char>(k)));
    if (k == 'P') {
      if (GameState.Coins <= 0) continue;  // not in play: a stake always leaves a coin
      if (GameState.Coins == 1) {
        Notice(16, kLastCoin, "   ---PAUSED--- ");
      } else if (GameState.TurnsToday >= GameState.MaxTurns) {
        TurnLimitNotice();
      } else {
        PlayTurn();
        if (GameState.TurnsToday >= GameState.MaxTurns) TurnLimitNotice();
      }
    } else if (k == 'H') {
      ShowHelpFile();
    } else if (k == 'L') {
      ShowPlayerLog();
    } else if (k == 'R') {
      RedrawGameScreen();
    } else if (k == 'Q') {
      ClearPromptLine();
      ShowPrompt("                   Are you sure? [Y/n]: ");
      const std::uint8_t a = GetKeyIn(Con(), "YN", 'Y');
      PutText(Con(), {15, 0}, std::string(1, static_cast<char>(a)));
      if (a == 'Y') break;
      ClearPromptLine();
    }
  }
  CloseGame();
}

}  // namespace lotrin

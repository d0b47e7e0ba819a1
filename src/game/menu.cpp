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
#include "game/rules.h"

namespace lotrin {
namespace {

void Notice(Console& c, int col, const char* const lines[6], const char* pause) {
  ClearBannerArea(c);
  for (int i = 0; i < 6; ++i) PutText(c, {pc::kLightCyan, pc::kBlack}, At(8 + i, col) + lines[i]);
  PauseOnPromptLine(c, pause, {pc::kLightMagenta, pc::kBlack});
  DrawBanner(c);
  ShowTitleBar(c);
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

void TurnLimitNotice(Game& g) {
  Console& c = g.con;
  g.state.TurnLimitReached = true;
  Notice(c, 18, kTurnLimit, "     ---PAUSED---      ");
}

}  // namespace

void DealCoins(Game& g) {
  Console& c = g.con;
  g.state.Coins = 0;
  g.state.Wager = 0;
  g.state.Coins = MinutesToCoins(g.state.Minutes, g.state.CoinMinutes);
  ShowMinutesField(c, g.state.Minutes);
  ClearCoinsField(c);
  ShowCoinsField(c, g.state.Coins);
  g.state.StartCoins = g.state.Coins;
  ClearCoinValueField(c);
  ShowCoinValueField(g);
}

void RunGameMenu(Game& g) {
  Console& c = g.con;
  g.state.TurnLimitReached = false;
  DrawGameScreen(g);
  ClearPromptLine(c);
  g.state.EventMinutes = MinutesToEvent(c);
  if (g.state.EventMinutes < g.state.BankLimit) {
    ShowEventWarning(g);
  } else {
    DrawBanner(c);
  }
  DealCoins(g);
  SettleKitEndsFromHere(c);
  ShowTitleBar(c);
  g.seed = SeedFromClock();
  for (;;) {
    ClearMenuKeyField(c);
    ParkMenuCursor(c);
    // The caller may think for minutes here: the screen goes out first, then
    // the heap's free pages go back to the system while the door waits.
    FossilFlush(c);
    LocalFlush(c);
    malloc_trim(0);
    const std::uint8_t k = GetKeyIn(c, "HLPQR", 'P');
    PutText(c, {pc::kYellow, pc::kBlue}, std::string(1, static_cast<char>(k)));
    if (k == 'P') {
      if (g.state.Coins <= 0) continue;  // not in play: a stake always leaves a coin
      if (g.state.Coins == 1) {
        Notice(c, 16, kLastCoin, "   ---PAUSED--- ");
      } else if (g.state.TurnsToday >= g.state.MaxTurns) {
        TurnLimitNotice(g);
      } else {
        PlayTurn(g);
        if (g.state.TurnsToday >= g.state.MaxTurns) TurnLimitNotice(g);
      }
    } else if (k == 'H') {
      ShowHelpFile(c);
    } else if (k == 'L') {
      ShowPlayerLog(c);
    } else if (k == 'R') {
      RedrawGameScreen(g);
    } else if (k == 'Q') {
      ClearPromptLine(c);
      ShowPrompt(c, "                   Are you sure? [Y/n]: ");
      const std::uint8_t a = GetKeyIn(c, "YN", 'Y');
      PutText(c, {pc::kWhite, pc::kBlack}, std::string(1, static_cast<char>(a)));
      if (a == 'Y') break;
      ClearPromptLine(c);
    }
  }
  CloseGame(g);
}

}  // namespace lotrin

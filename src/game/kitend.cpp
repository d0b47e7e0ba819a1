// The settlement of a run the kit ends. It runs inside the kit's end,
// before the exit procedure: the caller's line is held as ended (nothing
// more is sent to it and no delay waits on it), the minute tick no longer
// ends the run, and the settlement is the one a quit makes, without the
// closing summary nobody would read. The run then ends with the kit's own
// code.
#include "game/kitend.h"

#include "console/console.h"
#include "console/input.h"
#include "door/doorinfo.h"
#include "game/daycap.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/rules.h"

namespace lotrin {
namespace {

// The turn under way: what the caller had before it, and what its dice pay.
struct OpenTurn {
  bool open = false;
  bool rolled = false;
  std::int16_t turns = 0;
  std::int32_t coins = 0;
  std::int32_t minutes = 0;
  std::int32_t payout = 0;
};
OpenTurn gTurn;

bool IsKitEnd(ExitCode code) {
  return code == ExitCode::kCarrierLost || code == ExitCode::kTimeLimit ||
         code == ExitCode::kInactivity || code == ExitCode::kCtsTimeout;
}

void SettleBeforeEnd(Console& c, ExitCode code) {
  if (!IsKitEnd(code) || GameState.Settled) return;  // a settlement under way ends by itself
  HoldLineEnds(c);
  EndByLine(c, code);  // noted: the line counts as ended from here
  c.in.Waiting = false;
  c.in.EndAtTimeLimit = false;
  CloseOpenTurn();
  SettleTime(c);
}

}  // namespace

void SettleKitEndsFromHere(Console& c) {
  if (DoorInfo.SettleOnKitEnd) c.in.BeforeEnd = SettleBeforeEnd;
}

void TurnBegun() {
  gTurn = OpenTurn{.open = true,
                   .rolled = false,
                   .turns = GameState.TurnsToday,
                   .coins = GameState.Coins,
                   .minutes = GameState.Minutes,
                   .payout = 0};
}

void TurnRolled(int left, int right) {
  gTurn.rolled = true;
  gTurn.payout = PayoutCoins(GameState.BetOn, left, right, GameState.Wager);
}

void TurnEnded() {
  gTurn.open = false;
}

void CloseOpenTurn() {
  if (!gTurn.open) return;
  gTurn.open = false;
  if (!gTurn.rolled) {
    // Not rolled: neither the turn nor its stake counts.
    GameState.TurnsToday = gTurn.turns;
    GameState.Coins = gTurn.coins;
    GameState.Minutes = gTurn.minutes;
    return;
  }
  // Rolled: the turn and its result count, however far the screen got.
  GameState.TurnsToday = static_cast<std::int16_t>(gTurn.turns + 1);
  GameState.Coins = gTurn.coins - GameState.Wager + gTurn.payout;
  if (gTurn.payout > 0) {
    GameState.Minutes = CoinsToMinutes(GameState.Coins, GameState.CoinMinutes);
    RefreshDayCap();
    if (GameState.Minutes >= GameState.BankLimit) GameState.BrokeBank = true;
  } else {
    GameState.Minutes = gTurn.minutes - CoinsToMinutes(GameState.Wager, GameState.CoinMinutes);
  }
}

}  // namespace lotrin

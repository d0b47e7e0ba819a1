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

bool IsKitEnd(ExitCode code) {
  return code == ExitCode::kCarrierLost || code == ExitCode::kTimeLimit ||
         code == ExitCode::kInactivity || code == ExitCode::kCtsTimeout;
}

// The console's hook before its end; its context is the game.
void SettleBeforeEnd(Console& c, void* game, ExitCode code) {
  Game& g = *static_cast<Game*>(game);
  if (!IsKitEnd(code) || g.state.Settled) return;  // a settlement under way ends by itself
  HoldLineEnds(c);
  EndByLine(c, code);  // noted: the line counts as ended from here
  c.in.Waiting = false;
  c.in.EndAtTimeLimit = false;
  CloseOpenTurn(g);
  SettleTime(g);
}

}  // namespace

void SettleKitEndsFromHere(Console& c) {
  if (c.door.SettleOnKitEnd) c.in.BeforeEnd = SettleBeforeEnd;
}

void TurnBegun(Game& g) {
  g.turn = OpenTurn{.open = true,
                    .rolled = false,
                    .turns = g.state.TurnsToday,
                    .coins = g.state.Coins,
                    .minutes = g.state.Minutes,
                    .payout = 0};
}

void TurnRolled(Game& g, int left, int right) {
  g.turn.rolled = true;
  g.turn.payout = PayoutCoins(g.state.BetOn, left, right, g.state.Wager);
}

void TurnEnded(Game& g) {
  g.turn.open = false;
}

void CloseOpenTurn(Game& g) {
  if (!g.turn.open) return;
  g.turn.open = false;
  if (!g.turn.rolled) {
    // Not rolled: neither the turn nor its stake counts.
    g.state.TurnsToday = g.turn.turns;
    g.state.Coins = g.turn.coins;
    g.state.Minutes = g.turn.minutes;
    return;
  }
  // Rolled: the turn and its result count, however far the screen got.
  g.state.TurnsToday = static_cast<std::int16_t>(g.turn.turns + 1);
  g.state.Coins = g.turn.coins - g.state.Wager + g.turn.payout;
  if (g.turn.payout > 0) {
    g.state.Minutes = CoinsToMinutes(g.state.Coins, g.state.CoinMinutes);
    RefreshDayCap(g);
    if (g.state.Minutes >= g.state.BankLimit) g.state.BrokeBank = true;
  } else {
    g.state.Minutes = g.turn.minutes - CoinsToMinutes(g.state.Wager, g.state.CoinMinutes);
  }
}

}  // namespace lotrin

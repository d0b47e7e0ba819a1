// The turn a run the kit ends is in the middle of, as its settlement takes
// it: undone before the dice are rolled, paid as rolled after, however far
// the screen got with the stake and the payout.
#include "game/kitend.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/doorinfo.h"
#include "game/gamestate.h"

namespace lotrin {
namespace {

enum class Reached { kBegun, kStaked, kRolled, kPaid };

struct TurnCase {
  const char* name;
  char bet;            // 'U', 'O' or 'S'
  int left, right;     // the dice
  Reached reached;     // how far the turn got when the run ended
  int coins, minutes;  // what the settlement finds
  int turns;
  bool brokeBank;
};

class OpenTurn : public ::testing::TestWithParam<TurnCase> {};

// 30 coins of 2 minutes (60), 7 turns before this one, a stake of 5, a
// bank's limit of 78 minutes.
TEST_P(OpenTurn, IsUndoneOrPaid) {
  const TurnCase& c = GetParam();
  DoorInfoRecord door;
  Console con(door);
  Game g(con);
  g.state.CoinMinutes = 2;
  g.state.Coins = 30;
  g.state.Minutes = 60;
  g.state.TurnsToday = 7;
  g.state.BankLimit = 78;
  TurnBegun(g);
  g.state.TurnsToday = 8;
  if (c.reached >= Reached::kStaked) {
    g.state.Wager = 5;
    g.state.Coins = 25;
    g.state.Minutes = 50;
    g.state.BetOn = c.bet == 'U' ? Bet::kUnder : c.bet == 'O' ? Bet::kOver : Bet::kSeven;
  }
  if (c.reached >= Reached::kRolled) TurnRolled(g, c.left, c.right);
  if (c.reached == Reached::kPaid) {
    // The payout on the screen half done: the coins credited, the minutes not.
    const int sum = c.left + c.right;
    if ((sum < 7 && c.bet == 'U') || (sum > 7 && c.bet == 'O')) g.state.Coins += 10;
    if (sum == 7 && c.bet == 'S') g.state.Coins += 20;
  }
  CloseOpenTurn(g);
  EXPECT_EQ(g.state.Coins, c.coins);
  EXPECT_EQ(g.state.Minutes, c.minutes);
  EXPECT_EQ(g.state.TurnsToday, c.turns);
  EXPECT_EQ(g.state.BrokeBank, c.brokeBank);
  // Once closed, a second look changes nothing.
  g.state.Coins = 1;
  CloseOpenTurn(g);
  EXPECT_EQ(g.state.Coins, 1);
}

INSTANTIATE_TEST_SUITE_P(
    KitEnd, OpenTurn,
    ::testing::Values(TurnCase{"CountedOnly", 'U', 1, 3, Reached::kBegun, 30, 60, 7, false},
                      TurnCase{"StakeTaken", 'U', 1, 3, Reached::kStaked, 30, 60, 7, false},
                      TurnCase{"RolledUnderWins", 'U', 1, 3, Reached::kRolled, 35, 70, 8, false},
                      TurnCase{"RolledOverLoses", 'O', 1, 3, Reached::kRolled, 25, 50, 8, false},
                      TurnCase{"RolledSevenPaysFour", 'S', 3, 4, Reached::kRolled, 45, 90, 8, true},
                      TurnCase{"RolledSevenLosesOnSix", 'S', 3, 3, Reached::kRolled, 25, 50, 8,
                               false},
                      TurnCase{"HalfPaidOver", 'O', 5, 6, Reached::kPaid, 35, 70, 8, false}),
    [](const auto& test) { return std::string(test.param.name); });

// No turn under way: the coins and turns stay as they are.
TEST(OpenTurnNone, AfterTheTurnEnded) {
  DoorInfoRecord door;
  Console con(door);
  Game g(con);
  g.state.Coins = 30;
  g.state.TurnsToday = 3;
  TurnBegun(g);
  TurnEnded(g);
  g.state.Coins = 40;
  g.state.TurnsToday = 4;
  CloseOpenTurn(g);
  EXPECT_EQ(g.state.Coins, 40);
  EXPECT_EQ(g.state.TurnsToday, 4);
}

}  // namespace
}  // namespace lotrin

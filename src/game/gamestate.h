// The game's state and the game value that carries it. Minute counts that
// follow the caller's coins are 32-bit: a BBS may hand over 32767 minutes for an unlimited caller,
// and the coins' worth and the day's bank limit must not wrap there. What goes back to the BBS is
// saturated to its 16-bit fields.
#pragma once

#include <cstdint>

#include "bbslink/dropfile.h"
#include "common/bounded.h"
#include "game/rules.h"
#include "platform/clock.h"

namespace lotrin {

struct Console;
struct DoorInfoRecord;

struct GameStateRecord {
  std::int16_t CoinMinutes = 2;
  std::int16_t MaxWinMinutes = 500;
  std::int16_t MaxTurns = 200;
  std::int16_t MaxWager = 10;
  bool TimeBankOn = false;
  Bounded<80> BankPath;
  std::int32_t StartMinutes = 0;
  std::int32_t BankLimit = 500;
  std::int32_t Minutes = 0;
  std::int32_t Coins = 0;
  std::int32_t StartCoins = 0;
  std::int16_t TurnsToday = 0;
  std::int16_t TurnsAtStart = 0;  // TurnsToday as the turns file gave it at start
  std::int16_t Wager = 0;
  Bounded<4> LastWager;
  Bet BetOn = Bet::kNone;
  bool BrokeBank = false;
  bool TurnLimitReached = false;
  bool NewDay = false;
  bool Won = false, BrokeEven = false;
  bool Banked = false;
  bool Settled = false;       // the settlement has begun (it runs once)
  std::int32_t WonToday = 0;  // minutes the caller won in earlier runs today (day cap)
  std::int32_t ResultMinutes = 0;
  std::int32_t EventMinutes = 0;
  std::int32_t BankedMinutes = 0;
  std::int16_t PlayedMinutes = 0;
  std::uint16_t StartHour = 0, StartMinute = 0;
  Bounded<35> PlayerName;
  Bounded<35> HomeName;
};

// The turn under way, followed for the settlement of a run the kit ends:
// what the caller had before it, and what its dice pay.
struct OpenTurn {
  bool open = false;
  bool rolled = false;
  std::int16_t turns = 0;
  std::int32_t coins = 0;
  std::int32_t minutes = 0;
  std::int32_t payout = 0;
};

// One game: the console it is played on (the door's record with it), its
// state, the dice's generator, the turn under way and the BBS's
// EXITINFO.BBS as the run holds it. The door's main sequence makes one; a
// test makes its own on a console of its own.
struct Game {
  explicit Game(Console& console);
  Console& con;
  DoorInfoRecord& door;  // the console's
  GameStateRecord state;
  std::uint32_t seed = 0;  // the dice generator's
  OpenTurn turn;
  BbsExitInfo bbs;  // EXITINFO.BBS as read at start
};

// The state of a game begun at `start`: the defaults and its start time.
GameStateRecord NewGameState(const plat::WallTime& start);

}  // namespace lotrin

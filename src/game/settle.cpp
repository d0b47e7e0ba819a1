// The settlement: the coins become minutes again and go back to the BBS,
// winnings past an event go to the time bank, and the House has its say.
#include <string>

#include "bbslink/timebank.h"
#include "common/text.h"
#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "door/doorinfo.h"
#include "exitinfo/ra200.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/rules.h"
#include "game/settlefiles.h"
#include "platform/clock.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// The small square that frames each line of the settlement's report.
std::string SquareText() {
  return std::string(1, kSquare);
}

void Report(Console& c, const std::string& label, long value) {
  StdOutLine(c, SquareText() + " " + label + IntText(value) + " " + SquareText());
}

std::int16_t PlayedMinutesNow() {
  plat::WallTime t = plat::Now();
  return static_cast<std::int16_t>((t.hour * 60 + t.minute) -
                                   (GameState.StartHour * 60 + GameState.StartMinute));
}

// The minutes of a change as the kit's write-back counts them: cut to what
// its 16-bit count holds.
struct Move {
  std::int16_t minutes = 0;
  int sign = +1;  // +1 adds to the caller's time
};
Move Give(std::int32_t m) {
  return {m > 0 ? Sat16(m) : std::int16_t{0}, +1};
}
Move Take(std::int32_t m) {
  return {Sat16(m), -1};
}

// The caller's time moved and the day's files, the result and the board
// written, all at once (see settlefiles.h). How far the caller's time left
// moved.
long Commit(Console& c, const Move& m, bool brokeEven) {
  Settlement s;
  BeginSettlement(c, s, m.minutes, m.sign);
  // What reaches the caller: the winnings the time bank left, or the loss.
  const long result = brokeEven       ? 0
                      : GameState.Won ? s.time.moved
                                      : -static_cast<long>(GameState.ResultMinutes);
  FinishSettlement(c, s, result);
  return s.time.moved;
}

// What every settlement ends with: the time played, the caller's time
// before and after the move for the sysop, the move itself, and a moment
// to read it. After a game broken even the elapsed time shown grows by the
// minutes charged; else by how far the caller's time left moved.
void ReportAndCommit(Console& c, long elapsed, const Move& m, bool brokeEven) {
  GameState.PlayedMinutes = PlayedMinutesNow();
  StdOutLine(c, "");
  Report(c, "Old Elapsed:    ", elapsed);
  Report(c, "Old TmLimit:    ", DoorInfo.TimeLeft);
  const long moved = Commit(c, m, brokeEven);
  elapsed += brokeEven ? m.minutes : -moved;
  Report(c, "New Elapsed:    ", elapsed);
  Report(c, "New TmLimit:    ", DoorInfo.TimeLeft);
  if (!brokeEven) StdOutLine(c, "");
  LocalFlush(c);
  WaitDelay(c, 1000);
}

}  // namespace

void SettleTime(Console& c) {
  GameState.Settled = true;
  GotoRowCol(c, 23, 1);
  PutLine(c, {15, 0}, " ");
  GameState.Won = GameState.BrokeEven = GameState.Banked = false;
  const std::int32_t diff = GameState.Coins - GameState.StartCoins;
  GameState.ResultMinutes = CoinsToMinutes(diff < 0 ? -diff : diff, GameState.CoinMinutes);
  long elapsed = DoorInfo.ExitInfo.I16(ra200::kElapsed);

  if (diff == 0) {
    GameState.BrokeEven = true;
    AppendPlayerLog(c, GameState.TurnsToday, " Broke even ");
    long charge = static_cast<long>(GameState.StartMinutes) - DoorInfo.TimeLeft;
    if (charge > 0) charge -= 1;
    ReportAndCommit(c, elapsed, Take(charge), true);
    return;
  }

  if (diff > 0) {
    GameState.Won = true;
    AppendPlayerLog(c, GameState.TurnsToday,
                    GameState.BrokeBank
                        ? " Won " + IntText(GameState.ResultMinutes) + " mins, broke the bank"
                        : " Won " + IntText(GameState.ResultMinutes) + " minutes");
    GameState.EventMinutes = MinutesToEvent(c);
    if (GameState.EventMinutes <= GameState.Minutes && GameState.TimeBankOn) {
      GameState.Banked = true;
      GameState.BankedMinutes = GameState.Minutes - GameState.EventMinutes;
      BankDeposit(c, GameState.BankPath.str(), GameState.PlayerName.str(),
                  Sat16(GameState.BankedMinutes));
    }
  } else {
    AppendPlayerLog(c, GameState.TurnsToday,
                    " Lost " + IntText(GameState.ResultMinutes) + " minutes");
  }
  Move move;
  if (!GameState.Won) {
    move = Take(GameState.ResultMinutes);
  } else if (GameState.Banked && GameState.ResultMinutes < GameState.BankedMinutes) {
    // More went to the bank than was won: the caller started with more time
    // than remains before the event. The time ends at the event exactly, so
    // time and bank together hold the start plus the winnings.
    const std::int32_t over = DoorInfo.TimeLeft - GameState.EventMinutes;
    move = over > 0 ? Take(over) : Give(-over);
  } else if (GameState.Banked) {
    move = Give(GameState.ResultMinutes - GameState.BankedMinutes);
  } else {
    move = Give(GameState.ResultMinutes);
  }
  ReportAndCommit(c, elapsed, move, false);
}

void CloseGame(Console& c) {
  // The settlement runs whole once begun: a caller who hangs up in it (or
  // in the pause before it, when the bank was broken) is settled as one who
  // stayed, and the run then ends with carrier lost.
  HoldLineEnds(c);
  SettleTime(c);
  ReleaseLineEnds(c);
  ClearScreen(c);
  PutLine(c, {14, 0}, "The House Says:");
  PutLine(c, {15, 0}, "---------------");
  if (GameState.TurnLimitReached) {
    PutLine(c, {13, 0},
            "You have reached the maximum number of turns allowed: (" +
                IntText(GameState.MaxTurns) + ")");
    NewLine(c);
  }
  if (GameState.BrokeEven) {
    PutLine(c, {11, 0}, "Congratulations.  It seems you broke even.  The only thing");
    PutLine(c, {11, 0}, "you lost was time spent playing the game.  We hope you enjoyed");
    PutLine(c, {11, 0}, "the game and will come back again soon.");
    NewLine(c);
    NewLine(c);
  } else {
    if (GameState.Won) {
      PutLine(c, {11, 0}, "Congratulations, you came out ahead!");
      PutLine(c, {11, 0}, "Your winnings are: " + IntText(GameState.ResultMinutes) + " minutes");
      if (GameState.EventMinutes <= GameState.Minutes) {
        NewLine(c);
        PutLine(c, {14, 0},
                "ATTENTION!  A system event is scheduled in " + IntText(GameState.EventMinutes) +
                    " minutes.");
        PutLine(c, {14, 0}, "Your total time is " + IntText(GameState.Minutes) + " minutes.");
        if (GameState.TimeBankOn) {
          NewLine(c);
          PutLine(c, {11, 0}, "A time bank utility IS currently being used.  Therefore, any time");
          PutLine(c, {11, 0}, "that you would normally lose due to the upcoming system event will");
          PutLine(c, {11, 0}, "instead be automatically banked by the time bank utility.");
          NewLine(c);
          const std::pair<const char*, std::int32_t> rows[4] = {
              {"Your time limit:                                        ", GameState.Minutes},
              {"System event in:                                        ", GameState.EventMinutes},
              {"Your adjusted time limit:                               ", GameState.EventMinutes},
              {"Time automatically deposited in your time bank account: ", GameState.BankedMinutes},
          };
          for (const auto& [label, value] : rows) {
            PutText(c, {12, 0}, label);
            PutText(c, {13, 0}, IntText(value));
            PutLine(c, {12, 0}, " minutes");
          }
          NewLine(c);
          WaitDelay(c, 5000);
        } else {
          NewLine(c);
          PutLine(c, {11, 0}, "A time bank utility is NOT currently being used.  Therefore, you");
          PutLine(c, {11, 0},
                  "are likely to lose some of your winnings when the BBS is restarted.");
          NewLine(c);
          WaitDelay(c, 4000);
        }
      }
    } else {
      PutLine(c, {11, 0}, "We're sorry you didn't do too well.");
      PutLine(c, {11, 0}, "You lost: " + IntText(GameState.ResultMinutes) + " minutes");
    }
    NewLine(c);
    if (GameState.BrokeBank) {
      PutLine(c, {11, 0}, "You won all that the House will allow for one day!  You aren't");
      PutLine(c, {11, 0}, "cheating, are you?   The House will not allow you to play again");
      PutLine(c, {11, 0}, "today, but you are welcome to try again tomorrow.  Congratulations");
      PutLine(c, {11, 0}, "on your winnings!");
      NewLine(c);
    }
  }
  if (GameState.PlayedMinutes >= 0) {
    PutLine(c, {11, 0}, "You played the game for " + IntText(GameState.PlayedMinutes) + " minutes");
  }
  NewLine(c);
  PutText(c, {13, 0}, "Returning to ");
  PutLine(c, {10, 0}, GameState.HomeName.str());
  Halt(ExitCode::kNormal);
}

void ShowEventWarning(Console& c) {
  const bool bank = GameState.TimeBankOn;
  auto line = [&c](int row, const std::string& text, int fg = 12) {
    PutText(c, {static_cast<std::uint8_t>(fg), 0}, "\x1b[" + std::to_string(row) + ";16;H" + text);
  };
  line(6, " WARNING! A system event is scheduled");
  line(7, " in " + IntText(GameState.EventMinutes) + " minutes. Any time that you win");
  line(8, " that would run over the system event");
  line(9, bank ? " time will be automatically banked" : " time will be lost when you re-enter");
  line(10, bank ? " when you re-enter the BBS in order" : " the BBS in order for the event to");
  line(11, bank ? " for the event to take place. " : " take place. ");
  line(13, "         You have been warned!", 14);
  PauseOnPromptLine(c, "    ---PAUSED--- ", {13, 0});
  DrawBanner(c);
}

}  // namespace lotrin

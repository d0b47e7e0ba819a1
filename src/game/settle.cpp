// The settlement: the coins become minutes again and go back to the BBS,
// winnings past an event go to the time bank, and the House has its say.
#include <string>

#include "bbslink/doorinfo.h"
#include "bbslink/text.h"
#include "bbslink/timebank.h"
#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "exitinfo/ra200.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

std::string Sq() {
  return std::string(1, kSquare);
}

void Report(const std::string& label, long value) {
  StdOutLine(Con(), Sq() + " " + label + IntText(value) + " " + Sq());
}

std::int16_t PlayedMinutesNow() {
  plat::WallTime t = plat::Now();
  return static_cast<std::int16_t>((t.hour * 60 + t.minute) -
                                   (GameState.StartHour * 60 + GameState.StartMinute));
}

// Minutes handed to the kit's write-back, cut to what its 16-bit count holds.
void Give(std::int32_t m) {
  if (m > 0) AddTime(Sat16(m));
}
void Take(std::int32_t m) {
  SubtractTime(Sat16(m));
}

// The day's files that could not be written end the run once the
// caller's time is back with the BBS, with codes of their own so that the
// sysop knows the drop files are settled: a lock another node kept is the
// kit's lock time-out, anything else names the file that was not written.
void EndIfDayFilesFailed(int rc, const std::string& file) {
  if (rc == 0) return;
  if (rc == kTurnsLockBusy) Halt(ExitCode::kLockTimeout);
  Halt(ExitCode::kDayFiles, FileProblem(file, rc));
}

}  // namespace

void SettleTime() {
  GotoRowCol(Con(), 23, 1);
  PutLine(Con(), {15, 0}, " ");
  GameState.Won = GameState.BrokeEven = GameState.Banked = false;
  const std::int32_t diff = GameState.Coins - GameState.StartCoins;
  GameState.ResultMinutes = (diff < 0 ? -diff : diff) * GameState.CoinMinutes;
  long elapsed = DoorInfo.ExitInfo.I16(ra200::kElapsed);

  if (diff == 0) {
    GameState.BrokeEven = true;
    AppendPlayerLog(GameState.TurnsToday, " Broke even ");
    std::string failed;
    const int dayFiles = SaveTurnsToday(&failed);
    GameState.PlayedMinutes = PlayedMinutesNow();
    StdOutLine(Con(), "");
    Report("Old Elapsed:    ", elapsed);
    Report("Old TmLimit:    ", DoorInfo.TimeLeft);
    long charge = static_cast<long>(GameState.StartMinutes) - DoorInfo.TimeLeft;
    if (charge > 0) charge -= 1;
    Take(charge);
    elapsed += Sat16(charge);
    Report("New Elapsed:    ", elapsed);
    Report("New TmLimit:    ", DoorInfo.TimeLeft);
    RecordBbsResult(0);
    RecordScore();
    EndIfDayFilesFailed(dayFiles, failed);
    LocalFlush(Con());
    WaitDelay(Con(), 1000);
    return;
  }

  if (diff > 0) {
    GameState.Won = true;
    AppendPlayerLog(GameState.TurnsToday,
                    GameState.BrokeBank
                        ? " Won " + IntText(GameState.ResultMinutes) + " mins, broke the bank"
                        : " Won " + IntText(GameState.ResultMinutes) + " minutes");
    GameState.EventMinutes = MinutesToEvent();
    if (GameState.EventMinutes <= GameState.Minutes && GameState.TimeBankOn) {
      GameState.Banked = true;
      GameState.BankedMinutes = GameState.Minutes - GameState.EventMinutes;
      BankDeposit(GameState.BankPath.str(), GameState.PlayerName.str(),
                  Sat16(GameState.BankedMinutes));
    }
  } else {
    AppendPlayerLog(GameState.TurnsToday, " Lost " + IntText(GameState.ResultMinutes) + " minutes");
  }
  std::string failed, turnsFailed;
  int dayFiles = GameState.BrokeBank ? AddToBarredList(&failed) : 0;
  const int turns = SaveTurnsToday(&turnsFailed);
  if (dayFiles == 0) {
    dayFiles = turns;
    failed = turnsFailed;
  }
  GameState.PlayedMinutes = PlayedMinutesNow();
  StdOutLine(Con(), "");
  Report("Old Elapsed:    ", elapsed);
  Report("Old TmLimit:    ", DoorInfo.TimeLeft);
  const std::int16_t before = DoorInfo.TimeLeft;
  if (!GameState.Won) {
    Take(GameState.ResultMinutes);
  } else if (GameState.Banked && GameState.ResultMinutes < GameState.BankedMinutes) {
    // More went to the bank than was won: the caller started with more time
    // than remains before the event. The time ends at the event exactly, so
    // time and bank together hold the start plus the winnings.
    std::int32_t over = DoorInfo.TimeLeft - GameState.EventMinutes;
    if (over > 0) Take(over);
    if (over < 0) Give(-over);
  } else if (GameState.Banked) {
    Give(GameState.ResultMinutes - GameState.BankedMinutes);
  } else {
    Give(GameState.ResultMinutes);
  }
  elapsed -= DoorInfo.TimeLeft - before;
  Report("New Elapsed:    ", elapsed);
  Report("New TmLimit:    ", DoorInfo.TimeLeft);
  StdOutLine(Con(), "");
  // What reaches the caller: the winnings the time bank left, or the loss.
  RecordBbsResult(GameState.Won ? static_cast<long>(DoorInfo.TimeLeft) - before
                                : -static_cast<long>(GameState.ResultMinutes));
  RecordScore();
  EndIfDayFilesFailed(dayFiles, failed);
  LocalFlush(Con());
  WaitDelay(Con(), 1000);
}

void CloseGame() {
  // The settlement runs whole once begun: a caller who hangs up in it (or
  // in the pause before it, when the bank was broken) is settled as one who
  // stayed, and the run then ends with carrier lost.
  HoldLineEnds(Con());
  SettleTime();
  ReleaseLineEnds(Con());
  ClearScreen(Con());
  PutLine(Con(), {14, 0}, "The House Says:");
  PutLine(Con(), {15, 0}, "---------------");
  if (GameState.TurnLimitReached) {
    PutLine(Con(), {13, 0},
            "You have reached the maximum number of turns allowed: (" +
                IntText(GameState.MaxTurns) + ")");
    NewLine(Con());
  }
  if (GameState.BrokeEven) {
    PutLine(Con(), {11, 0}, "Congratulations.  It seems you broke even.  The only thing");
    PutLine(Con(), {11, 0}, "you lost was time spent playing the game.  We hope you enjoyed");
    PutLine(Con(), {11, 0}, "the game and will come back again soon.");
    NewLine(Con());
    NewLine(Con());
  } else {
    if (GameState.Won) {
      PutLine(Con(), {11, 0}, "Congratulations, you came out ahead!");
      PutLine(Con(), {11, 0},
              "Your winnings are: " + IntText(GameState.ResultMinutes) + " minutes");
      if (GameState.EventMinutes <= GameState.Minutes) {
        NewLine(Con());
        PutLine(Con(), {14, 0},
                "ATTENTION!  A system event is scheduled in " + IntText(GameState.EventMinutes) +
                    " minutes.");
        PutLine(Con(), {14, 0}, "Your total time is " + IntText(GameState.Minutes) + " minutes.");
        if (GameState.TimeBankOn) {
          NewLine(Con());
          PutLine(Con(), {11, 0},
                  "A time bank utility IS currently being used.  Therefore, any time");
          PutLine(Con(), {11, 0},
                  "that you would normally lose due to the upcoming system event will");
          PutLine(Con(), {11, 0}, "instead be automatically banked by the time bank utility.");
          NewLine(Con());
          const std::pair<const char*, std::int32_t> rows[4] = {
              {"Your time limit:                                        ", GameState.Minutes},
              {"System event in:                                        ", GameState.EventMinutes},
              {"Your adjusted time limit:                               ", GameState.EventMinutes},
              {"Time automatically deposited in your time bank account: ", GameState.BankedMinutes},
          };
          for (const auto& [label, value] : rows) {
            PutText(Con(), {12, 0}, label);
            PutText(Con(), {13, 0}, IntText(value));
            PutLine(Con(), {12, 0}, " minutes");
          }
          NewLine(Con());
          WaitDelay(Con(), 5000);
        } else {
          NewLine(Con());
          PutLine(Con(), {11, 0},
                  "A time bank utility is NOT currently being used.  Therefore, you");
          PutLine(Con(), {11, 0},
                  "are likely to lose some of your winnings when the BBS is restarted.");
          NewLine(Con());
          WaitDelay(Con(), 4000);
        }
      }
    } else {
      PutLine(Con(), {11, 0}, "We're sorry you didn't do too well.");
      PutLine(Con(), {11, 0}, "You lost: " + IntText(GameState.ResultMinutes) + " minutes");
    }
    NewLine(Con());
    if (GameState.BrokeBank) {
      PutLine(Con(), {11, 0}, "You won all that the House will allow for one day!  You aren't");
      PutLine(Con(), {11, 0}, "cheating, are you?   The House will not allow you to play again");
      PutLine(Con(), {11, 0}, "today, but you are welcome to try again tomorrow.  Congratulations");
      PutLine(Con(), {11, 0}, "on your winnings!");
      NewLine(Con());
    }
  }
  if (GameState.PlayedMinutes >= 0) {
    PutLine(Con(), {11, 0},
            "You played the game for " + IntText(GameState.PlayedMinutes) + " minutes");
  }
  NewLine(Con());
  PutText(Con(), {13, 0}, "Returning to ");
  PutLine(Con(), {10, 0}, GameState.HomeName.str());
  Halt(ExitCode::kNormal);
}

void ShowEventWarning() {
  const bool bank = GameState.TimeBankOn;
  auto line = [](int row, const std::string& text, int fg = 12) {
    PutText(Con(), {static_cast<std::uint8_t>(fg), 0},
            "\x1b[" + std::to_string(row) + ";16;H" + text);
  };
  line(6, " WARNING! A system event is scheduled");
  line(7, " in " + IntText(GameState.EventMinutes) + " minutes. Any time that you win");
  line(8, " that would run over the system event");
  line(9, bank ? " time will be automatically banked" : " time will be lost when you re-enter");
  line(10, bank ? " when you re-enter the BBS in order" : " the BBS in order for the event to");
  line(11, bank ? " for the event to take place. " : " take place. ");
  line(13, "         You have been warned!", 14);
  PauseOnPromptLine("    ---PAUSED--- ", {13, 0});
  DrawBanner();
}

}  // namespace lotrin

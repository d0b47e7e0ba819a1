// The settlement: the coins become minutes again and go back to the BBS,
// winnings past an event go to the time bank, and the House has its say.
#include <initializer_list>
#include <string>
#include <string_view>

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

std::int16_t PlayedMinutesNow(Game& g) {
  plat::WallTime t = plat::Now();
  return static_cast<std::int16_t>((t.hour * 60 + t.minute) -
                                   (g.state.StartHour * 60 + g.state.StartMinute));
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
Move Take(long m) {
  return {Sat16(m), -1};
}

// The caller's time moved and the day's files, the result and the board
// written, all at once (see settlefiles.h). How far the caller's time left
// moved.
long Commit(Game& g, const Move& m, bool brokeEven) {
  Settlement s;
  BeginSettlement(g, s, m.minutes, m.sign);
  // What reaches the caller: the winnings the time bank left, or the loss.
  const long result = brokeEven     ? 0
                      : g.state.Won ? s.time.moved
                                    : -static_cast<long>(g.state.ResultMinutes);
  FinishSettlement(g, s, result);
  return s.time.moved;
}

// What every settlement ends with: the time played, the caller's time
// before and after the move for the sysop, the move itself, and a moment
// to read it. After a game broken even the elapsed time shown grows by the
// minutes charged; else by how far the caller's time left moved.
void ReportAndCommit(Game& g, long elapsed, const Move& m, bool brokeEven) {
  Console& c = g.con;
  g.state.PlayedMinutes = PlayedMinutesNow(g);
  StdOutLine(c, "");
  Report(c, "Old Elapsed:    ", elapsed);
  Report(c, "Old TmLimit:    ", g.door.TimeLeft);
  const long moved = Commit(g, m, brokeEven);
  elapsed += brokeEven ? m.minutes : -moved;
  Report(c, "New Elapsed:    ", elapsed);
  Report(c, "New TmLimit:    ", g.door.TimeLeft);
  if (!brokeEven) StdOutLine(c, "");
  LocalFlush(c);
  WaitDelay(c, 1000);
}

// The closing screen's colours.
constexpr Colour kCyan{pc::kLightCyan, pc::kBlack};
constexpr Colour kYellow{pc::kYellow, pc::kBlack};
constexpr Colour kMagenta{pc::kLightMagenta, pc::kBlack};
constexpr Colour kRed{pc::kLightRed, pc::kBlack};

// Lines of one colour, each on a line of its own.
void PutLines(Console& c, Colour colour, std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) PutLine(c, colour, l);
}

}  // namespace

void SettleTime(Game& g) {
  Console& c = g.con;
  g.state.Settled = true;
  GotoRowCol(c, 23, 1);
  PutLine(c, {pc::kWhite, pc::kBlack}, " ");
  g.state.Won = g.state.BrokeEven = g.state.Banked = false;
  const std::int32_t diff = g.state.Coins - g.state.StartCoins;
  g.state.ResultMinutes = CoinsToMinutes(diff < 0 ? -diff : diff, g.state.CoinMinutes);
  long elapsed = g.bbs.record.I16(ra200::kElapsed);

  if (diff == 0) {
    g.state.BrokeEven = true;
    AppendPlayerLog(g, g.state.TurnsToday, " Broke even ");
    long charge = static_cast<long>(g.state.StartMinutes) - g.door.TimeLeft;
    if (charge > 0) charge -= 1;
    ReportAndCommit(g, elapsed, Take(charge), true);
    return;
  }

  if (diff > 0) {
    g.state.Won = true;
    AppendPlayerLog(g, g.state.TurnsToday,
                    g.state.BrokeBank
                        ? " Won " + IntText(g.state.ResultMinutes) + " mins, broke the bank"
                        : " Won " + IntText(g.state.ResultMinutes) + " minutes");
    g.state.EventMinutes = MinutesToEvent(c);
    if (g.state.EventMinutes <= g.state.Minutes && g.state.TimeBankOn) {
      g.state.Banked = true;
      g.state.BankedMinutes = g.state.Minutes - g.state.EventMinutes;
      BankDeposit(c, g.state.BankPath.str(), g.state.PlayerName.str(),
                  Sat16(g.state.BankedMinutes));
    }
  } else {
    AppendPlayerLog(g, g.state.TurnsToday, " Lost " + IntText(g.state.ResultMinutes) + " minutes");
  }
  Move move;
  if (!g.state.Won) {
    move = Take(g.state.ResultMinutes);
  } else if (g.state.Banked && g.state.ResultMinutes < g.state.BankedMinutes) {
    // More went to the bank than was won: the caller started with more time
    // than remains before the event. The time ends at the event exactly, so
    // time and bank together hold the start plus the winnings.
    const std::int32_t over = g.door.TimeLeft - g.state.EventMinutes;
    move = over > 0 ? Take(over) : Give(-over);
  } else if (g.state.Banked) {
    move = Give(g.state.ResultMinutes - g.state.BankedMinutes);
  } else {
    move = Give(g.state.ResultMinutes);
  }
  ReportAndCommit(g, elapsed, move, false);
}

void CloseGame(Game& g) {
  Console& c = g.con;
  // The settlement runs whole once begun: a caller who hangs up in it (or
  // in the pause before it, when the bank was broken) is settled as one who
  // stayed, and the run then ends with carrier lost.
  HoldLineEnds(c);
  SettleTime(g);
  ReleaseLineEnds(c);
  ClearScreen(c);
  PutLine(c, kYellow, "The House Says:");
  PutLine(c, {pc::kWhite, pc::kBlack}, "---------------");
  if (g.state.TurnLimitReached) {
    PutLine(c, kMagenta,
            "You have reached the maximum number of turns allowed: (" + IntText(g.state.MaxTurns) +
                ")");
    NewLine(c);
  }
  if (g.state.BrokeEven) {
    PutLines(c, kCyan,
             {"Congratulations.  It seems you broke even.  The only thing",
              "you lost was time spent playing the game.  We hope you enjoyed",
              "the game and will come back again soon."});
    NewLine(c);
    NewLine(c);
  } else {
    if (g.state.Won) {
      PutLine(c, kCyan, "Congratulations, you came out ahead!");
      PutLine(c, kCyan, "Your winnings are: " + IntText(g.state.ResultMinutes) + " minutes");
      if (g.state.EventMinutes <= g.state.Minutes) {
        NewLine(c);
        PutLine(c, kYellow,
                "ATTENTION!  A system event is scheduled in " + IntText(g.state.EventMinutes) +
                    " minutes.");
        PutLine(c, kYellow, "Your total time is " + IntText(g.state.Minutes) + " minutes.");
        if (g.state.TimeBankOn) {
          NewLine(c);
          PutLines(c, kCyan,
                   {"A time bank utility IS currently being used.  Therefore, any time",
                    "that you would normally lose due to the upcoming system event will",
                    "instead be automatically banked by the time bank utility."});
          NewLine(c);
          const std::pair<const char*, std::int32_t> rows[4] = {
              {"Your time limit:                                        ", g.state.Minutes},
              {"System event in:                                        ", g.state.EventMinutes},
              {"Your adjusted time limit:                               ", g.state.EventMinutes},
              {"Time automatically deposited in your time bank account: ", g.state.BankedMinutes},
          };
          for (const auto& [label, value] : rows) {
            PutText(c, kRed, label);
            PutText(c, kMagenta, IntText(value));
            PutLine(c, kRed, " minutes");
          }
          NewLine(c);
          WaitDelay(c, 5000);
        } else {
          NewLine(c);
          PutLines(c, kCyan,
                   {"A time bank utility is NOT currently being used.  Therefore, you",
                    "are likely to lose some of your winnings when the BBS is restarted."});
          NewLine(c);
          WaitDelay(c, 4000);
        }
      }
    } else {
      PutLine(c, kCyan, "We're sorry you didn't do too well.");
      PutLine(c, kCyan, "You lost: " + IntText(g.state.ResultMinutes) + " minutes");
    }
    NewLine(c);
    if (g.state.BrokeBank) {
      PutLines(c, kCyan,
               {"You won all that the House will allow for one day!  You aren't",
                "cheating, are you?   The House will not allow you to play again",
                "today, but you are welcome to try again tomorrow.  Congratulations",
                "on your winnings!"});
      NewLine(c);
    }
  }
  if (g.state.PlayedMinutes >= 0) {
    PutLine(c, kCyan, "You played the game for " + IntText(g.state.PlayedMinutes) + " minutes");
  }
  NewLine(c);
  PutText(c, kMagenta, "Returning to ");
  PutLine(c, {pc::kLightGreen, pc::kBlack}, g.state.HomeName.str());
  Halt(ExitCode::kNormal);
}

void ShowEventWarning(Game& g) {
  Console& c = g.con;
  const bool bank = g.state.TimeBankOn;
  auto line = [&c](int row, const std::string& text, Colour colour = kRed) {
    PutText(c, colour, "\x1b[" + std::to_string(row) + ";16;H" + text);
  };
  line(6, " WARNING! A system event is scheduled");
  line(7, " in " + IntText(g.state.EventMinutes) + " minutes. Any time that you win");
  line(8, " that would run over the system event");
  line(9, bank ? " time will be automatically banked" : " time will be lost when you re-enter");
  line(10, bank ? " when you re-enter the BBS in order" : " the BBS in order for the event to");
  line(11, bank ? " for the event to take place. " : " take place. ");
  line(13, "         You have been warned!", kYellow);
  PauseOnPromptLine(c, "    ---PAUSED--- ", kMagenta);
  DrawBanner(c);
}

}  // namespace lotrin

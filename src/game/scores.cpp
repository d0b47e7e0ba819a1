// The door directory's scoreboard as the door keeps it: each settlement
// counts its game, the daily reset starts today's part afresh, and the
// start shows it after the sysop's bulletin when the sysop wants. The board
// and its three forms (LTSCORES.ANS, LTSCORES.ASC, LTSCORES.JSON) are
// replaced in one step each, under the lock the turns file uses. A board
// that cannot be written costs the game nothing: the drop files and the
// day's files are settled before it, the sysop gets a line and the run
// ends as it would have.
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/scoreboard.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace lotrin {
namespace {

constexpr int kLockWaitMs = 5000;  // as long as a node waits for the turns file

std::string InStateDir(const char* name) {
  return DoorInfo.StateDir.str() + name;
}

std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}
std::string DayOf(const plat::WallTime& t) {
  return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
}
std::string StampOf(const plat::WallTime& t) {
  return DayOf(t) + " " + TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

void NotUpdated(Console& c, const std::string& why) {
  StdOutLine(c, "Scoreboard not updated: " + why);
  DebugLine("Scoreboard not updated: " + why);
}

// The board as the file holds it (none: an empty board). 0, or the DOS
// result that kept it from being read; `foreign` when the file is no
// scoreboard.
int ReadBoard(ScoreBoard& b, bool& foreign) {
  b = ScoreBoard{};
  foreign = false;
  const std::string name = ScoreBoardFile();
  if (!plat::FileExists(name)) return plat::kDosOk;
  plat::DosFile f;
  int rc = plat::FileOpen(f, name, plat::Access::kRead, plat::Share::kDenyNone);
  if (rc != 0) return rc;
  std::string text;
  rc = plat::FileReadAllClose(f, text);
  if (rc != 0) return rc;
  foreign = !ParseScoreBoard(text, b);
  return plat::kDosOk;
}

// The board first, then the forms made from it: a run stopped in between
// leaves forms one game behind, which the next update writes anew.
std::string WriteBoard(const ScoreBoard& b, const std::string& today) {
  const std::pair<std::string, std::string> files[] = {
      {ScoreBoardFile(), ScoreBoardText(b)},
      {InStateDir("LTSCORES.ANS"), ScoreBulletin(b, today, true)},
      {InStateDir("LTSCORES.ASC"), ScoreBulletin(b, today, false)},
      {InStateDir("LTSCORES.JSON"), ScoreJson(b)},
  };
  for (const auto& [path, text] : files) {
    const int rc = plat::FileReplace(path, text);
    if (rc != 0) return FileProblem(path, rc);
  }
  return {};
}

// Reads, changes and writes the board under the turns file's lock;
// `change` answers whether there is anything to write.
template <class Change>
void UpdateBoard(Console& c, Change&& change) {
  const std::string lockName = InStateDir("Lotrin.LCK");
  plat::FileLock lock;
  int why = 0;
  if (!plat::LockAcquire(lock, lockName, kLockWaitMs, &why)) {
    NotUpdated(c, why != 0 ? FileProblem(lockName, why) : lockName + " (kept by another node)");
    return;
  }
  ScoreBoard b;
  bool foreign = false;
  const int rc = ReadBoard(b, foreign);
  if (rc != 0) {
    NotUpdated(c, FileProblem(ScoreBoardFile(), rc));
    return;
  }
  if (foreign) {
    NotUpdated(c, ScoreBoardFile() + " (not a scoreboard; left as it is)");
    return;
  }
  const plat::WallTime now = plat::Now();
  if (!change(b, now)) return;
  const std::string failed = WriteBoard(b, DayOf(now));
  if (!failed.empty()) NotUpdated(c, failed);
}

}  // namespace

std::string ScoreBoardFile() {
  return InStateDir("Lotrin.SCO");
}

void RecordScore(Console& c) {
  if (!DoorInfo.ScoresKept) return;
  ScoreResult r;
  r.name = GameState.PlayerName.str();
  r.minutes = GameState.Won ? GameState.ResultMinutes
                            : (GameState.BrokeEven ? 0 : -GameState.ResultMinutes);
  r.turns = GameState.TurnsToday - GameState.TurnsAtStart;
  r.played = GameState.PlayedMinutes;
  r.brokeBank = GameState.BrokeBank;
  r.node = DoorInfo.NodeTag.str();
  UpdateBoard(c, [&](ScoreBoard& b, const plat::WallTime& now) {
    r.when = StampOf(now);
    AddScoreGame(b, r);
    return true;
  });
}

void ScoresNewDay(Console& c) {
  if (!DoorInfo.ScoresKept || !plat::FileExists(ScoreBoardFile())) return;
  UpdateBoard(c, [](ScoreBoard& b, const plat::WallTime& now) {
    if (b.today.day == DayOf(now)) return false;  // another node was first
    NewScoreDay(b, DayOf(now), StampOf(now));
    return true;
  });
}

void ShowScores(Console& c) {
  if (!DoorInfo.ScoresShown) return;
  ScoreBoard b;
  bool foreign = false;
  const int rc = ReadBoard(b, foreign);
  if (rc != 0 || foreign) {
    DebugLine("Scoreboard not shown: " + (rc != 0 ? FileProblem(ScoreBoardFile(), rc)
                                                  : ScoreBoardFile() + " (not a scoreboard)"));
    return;
  }
  ClearScreen(c);
  const bool colour = DoorInfo.GraphicsMode == Graphics::kColour;
  for (const std::string& line : ScoreBulletinLines(b, DayOf(plat::Now()), colour)) {
    PutLine(c, {7, 0}, line);
  }
  PromptKey(c, "---- Paused----", {6, 0});
}

}  // namespace lotrin

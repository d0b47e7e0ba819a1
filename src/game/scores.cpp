// The door directory's scoreboard as the door keeps it: each settlement
// counts its game, the daily reset starts today's part afresh, and the
// start shows it after the sysop's bulletin when the sysop wants. The board
// (Lotrin.SCO) is one of the files a settlement commits together, under
// the lock the turns file uses; its three forms (LTSCORES.ANS,
// LTSCORES.ASC, LTSCORES.JSON) follow from it, each replaced in one step. A
// board that cannot be read, or a file of its name that is no board, is
// left as it is: the sysop gets a line and the game is settled without it.
#include <string>

#include "common/text.h"
#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/scorebulletin.h"
#include "game/scorefile.h"
#include "game/scorejson.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace lotrin {
namespace {

std::string InStateDir(const DoorInfoRecord& door, const char* name) {
  return door.StateDir.str() + name;
}

std::string DayOf(const plat::WallTime& t) {
  return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
}
std::string StampOf(const plat::WallTime& t) {
  return DayOf(t) + " " + TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
}

void NotUpdated(Console& c, const std::string& why) {
  StdOutLine(c, "Scoreboard not updated: " + why);
  DebugLine(c.door, "Scoreboard not updated: " + why);
}

// The board as the file holds it (none: an empty board). 0, or the DOS
// result that kept it from being read; `foreign` when the file is no
// scoreboard.
int ReadBoard(DoorInfoRecord& door, ScoreBoard& b, bool& foreign) {
  b = ScoreBoard{};
  foreign = false;
  const std::string name = ScoreBoardFile(door);
  if (!plat::FileExists(name)) return plat::kDosOk;
  plat::DosFile f;
  int rc = plat::FileOpen(f, name, plat::Access::kRead, plat::Share::kDenyNone);
  if (rc != 0) return rc;
  std::string text;
  rc = plat::FileReadAllClose(f, text, kScoreBoardMaxBytes);
  if (rc != 0) return rc;
  foreign = !ParseScoreBoard(text, b);
  return plat::kDosOk;
}

// The three forms made from a board: a run stopped before they are
// written leaves them one game behind, which the next update writes anew.
void WriteForms(Console& c, const ScoreBoard& b, const std::string& today) {
  const std::pair<std::string, std::string> files[] = {
      {InStateDir(c.door, "LTSCORES.ANS"), ScoreBulletin(b, today, true)},
      {InStateDir(c.door, "LTSCORES.ASC"), ScoreBulletin(b, today, false)},
      {InStateDir(c.door, "LTSCORES.JSON"), ScoreJson(b)},
  };
  for (const auto& [path, text] : files) {
    const int rc = plat::FileReplace(path, text, plat::Owner::kWriter);
    if (rc != 0) {
      NotUpdated(c, FileProblem(path, rc));
      return;
    }
  }
}

// The board as the file holds it, for a change: false, with the sysop
// told, when it cannot be read or is no scoreboard (it is left as it is).
bool BoardToChange(Console& c, ScoreBoard& b) {
  bool foreign = false;
  const int rc = ReadBoard(c.door, b, foreign);
  if (rc != 0) {
    NotUpdated(c, FileProblem(ScoreBoardFile(c.door), rc, kScoreBoardMaxBytes));
    return false;
  }
  if (foreign) {
    NotUpdated(c, ScoreBoardFile(c.door) + " (not a scoreboard; left as it is)");
    return false;
  }
  return true;
}

}  // namespace

std::string ScoreBoardFile(const DoorInfoRecord& door) {
  return InStateDir(door, "Lotrin.SCO");
}

int PrepareScore(Game& g, ScoreUpdate& u, std::string* failed) {
  Console& c = g.con;
  u = ScoreUpdate{};
  if (!g.door.ScoresKept || !BoardToChange(c, u.board)) return 0;
  ScoreResult r;
  r.name = g.state.PlayerName.str();
  r.minutes =
      g.state.Won ? g.state.ResultMinutes : (g.state.BrokeEven ? 0 : -g.state.ResultMinutes);
  r.turns = g.state.TurnsToday - g.state.TurnsAtStart;
  r.played = g.state.PlayedMinutes;
  r.brokeBank = g.state.BrokeBank;
  r.node = g.door.NodeTag.str();
  const plat::WallTime now = plat::Now();
  r.when = StampOf(now);
  AddScoreGame(u.board, r);
  u.today = DayOf(now);
  if (failed != nullptr) *failed = ScoreBoardFile(g.door);
  const int rc = plat::FileReplaceBegin(u.file, ScoreBoardFile(g.door), ScoreBoardText(u.board),
                                        plat::Owner::kWriter);
  u.kept = rc == 0;
  return rc;
}

void ScoreCounted(Console& c, const ScoreUpdate& u) {
  if (u.kept) WriteForms(c, u.board, u.today);
}

void ScoresNewDay(Console& c) {
  if (!c.door.ScoresKept || !plat::FileExists(ScoreBoardFile(c.door))) return;
  ScoreBoard b;
  if (!BoardToChange(c, b)) return;
  const plat::WallTime now = plat::Now();
  if (b.today.day == DayOf(now)) return;  // another node was first
  NewScoreDay(b, DayOf(now), StampOf(now));
  const int rc = plat::FileReplace(ScoreBoardFile(c.door), ScoreBoardText(b), plat::Owner::kWriter);
  if (rc != 0) {
    NotUpdated(c, FileProblem(ScoreBoardFile(c.door), rc));
    return;
  }
  WriteForms(c, b, DayOf(now));
}

void ShowScores(Console& c) {
  if (!c.door.ScoresShown) return;
  ScoreBoard b;
  bool foreign = false;
  const int rc = ReadBoard(c.door, b, foreign);
  if (rc != 0 || foreign) {
    DebugLine(c.door, "Scoreboard not shown: " +
                          (rc != 0 ? FileProblem(ScoreBoardFile(c.door), rc, kScoreBoardMaxBytes)
                                   : ScoreBoardFile(c.door) + " (not a scoreboard)"));
    return;
  }
  ClearScreen(c);
  const bool colour = c.door.GraphicsMode == Graphics::kColour;
  for (const std::string& line : ScoreBulletinLines(b, DayOf(plat::Now()), colour)) {
    PutLine(c, {pc::kLightGrey, pc::kBlack}, line);
  }
  PromptKey(c, "---- Paused----", {pc::kBrown, pc::kBlack});
}

}  // namespace lotrin

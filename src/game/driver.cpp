// The program's main sequence: kit start-up, the command line, the drop
// files, the opening checks, the title and the daily limits, then the menu.
#include <string>
#include <utility>
#include <vector>

#include "bbslink/dropfile.h"
#include "bbslink/exitconvert.h"
#include "bbslink/kit.h"
#include "common/text.h"
#include "console/console.h"
#include "console/display.h"
#include "console/fossil.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "game/daycap.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

[[noreturn]] void Refuse(Console& c, int delayMs) {
  WaitDelay(c, delayMs);
  Halt(ExitCode::kNormal);
}

// The door cannot write its own files: nothing is played that could not be
// counted. The sysop reads what is wrong in the exit line; the caller only
// that the game is closed. The exit path hands EXITINFO.BBS back as the
// BBS wrote it.
[[noreturn]] void RefuseUnwritable(Console& c, std::string problem) {
  DebugLine(c.door, "Cannot write the door's files: " + problem);
  NewLine(c);
  PutLine(c, {pc::kLightRed, pc::kBlack}, "Sorry, Lotrin cannot be played right now.");
  PutLine(c, {pc::kLightRed, pc::kBlack}, "The sysop has been told why.");
  NewLine(c);
  WaitDelay(c, 3000);
  Halt(c.door.Exit, ExitCode::kDoorDirectory, std::move(problem));
}

}  // namespace

int DoorMain(int argc, char** argv) {
  // The run's values live here until the process ends: no end returns
  // from this call (every one goes through the exit procedure from inside
  // it), and the kit's hooks hold the console and the game.
  DoorInfoRecord door;
  DoorLineState line;
  Console c(door);
  c.line = DoorLine(line);
  c.clock = SystemClock();
  KitUnitInit(door);
  KitStartup(c);
  Game g(c);
  c.in.HookContext = &g;
  c.in.ExitHook = [](Console& con, void* game) { TrapExit(con, static_cast<Game*>(game)->bbs); };
  door.ProgramName = "Lotrin v3.0";
  door.LogPrefix = "LT_";
  door.UserName = "";

  g.state = NewGameState(plat::Now());
  door.TimeLeft = 30;
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseCommandLine(g, args);

  // What runs killed halfway through replacing a file left behind, beside
  // the door's changing files and the drop files (read from the current
  // directory).
  plat::RemoveStaleReplacements(door.StateDir.str());
  plat::RemoveStaleReplacements("");
  g.bbs.form = ConvertExitInfo(door, door.ExitPath.str(), g.bbs.converted);
  GetDorinfo(c, g.bbs, door.NodeTag.str(), "");
  // The caller's time goes back into the BBS's DORINFO1.DEF, which stays
  // the BBS's: one the door may neither write over nor give its owner again
  // is found now, before anything is played, and not at the settlement.
  const std::string dorinfo = door.ExitPath.str() + kDorinfoName;
  if (const int rc = plat::ProbeReplaceKeepingOwner(dorinfo); rc != plat::kDosOk) {
    Halt(door.Exit, ExitCode::kNoDorinfo, FileProblem(plat::ResolvePath(dorinfo), rc));
  }
  SpyOpen(c);

  g.state.Minutes = door.TimeLeft;
  g.state.StartMinutes = door.TimeLeft;
  g.state.BankLimit = static_cast<std::int32_t>(door.TimeLeft) + g.state.MaxWinMinutes;
  g.state.PlayerName = VisibleText(door.UserName.str());
  // A caller with too few minutes to play is told so below; the minute the
  // kit counts while telling must not end the run first.
  if (door.TimeLeft < 3) c.in.EndAtTimeLimit = false;
  SetColour(c, {pc::kLightGrey, pc::kBlack});

  if (!FossilPresent(c)) {
    StdOutLine(c, "\aFossil not installed");
    Halt(ExitCode::kNormal);
  }
  // Before the day's files are read or a turn is played; the caller's line
  // is open, so the caller can be told.
  std::string problem = DoorDirProblem(door, door.StateDir.str());
  if (!problem.empty()) RefuseUnwritable(c, std::move(problem));
  if (door.GraphicsMode == Graphics::kAscii) AskDisplayMode(c);
  if (door.GraphicsMode == Graphics::kAscii) {
    PutLine(c, {pc::kWhite, pc::kBlack}, "Sorry.  This game requires ANSI graphics to be ON!");
    Refuse(c, 1000);
  }
  if (door.TimeLeft < 3) {
    NewLine(c);
    PutLine(c, {pc::kWhite, pc::kBlack}, "Sorry but you do not have enough time to play Lotrin");
    NewLine(c);
    Refuse(c, 3000);
  }
  InstallHotKeys(c);
  g.state.HomeName = VisibleText(door.BbsName.str());
  PutLine(c, {pc::kLightGreen, pc::kBlack}, "Lotrin - Version 3.0");
  NewLine(c);
  if (plat::FileExists(door.ProgramDir.str() + "Lotrin.TXT")) ShowPagedFile(c, "Lotrin.TXT");

  ShowScores(c);

  DailyReset(g);
  LoadWonToday(g);
  if (IsBarredToday(g) || DayCapReached(g)) {
    PutLine(c, {pc::kYellow, pc::kBlack}, "The House guard, Bruno says:");
    PutLine(c, {pc::kWhite, pc::kBlack}, "----------------------------");
    PutText(c, {pc::kLightRed, pc::kBlack},
            "The boss says you've already had your fun in here today, ");
    PutLine(c, {pc::kLightMagenta, pc::kBlack}, g.state.PlayerName.str());
    PutLine(c, {pc::kLightRed, pc::kBlack},
            "You may return again tomorrow if you wish.  Now run along and");
    PutLine(c, {pc::kLightRed, pc::kBlack}, "have a nice day.");
    NewLine(c);
    PutText(c, {pc::kYellow, pc::kBlack}, "Returning to ");
    PutLine(c, {pc::kLightRed, pc::kBlack}, g.state.HomeName.str());
    NewLine(c);
    Refuse(c, 3000);
  }
  LoadTurnsToday(g);
  RunGameMenu(g);
}

}  // namespace lotrin

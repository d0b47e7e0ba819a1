// The files of one settlement, committed together: the barred list, the
// turns file, the day's winnings, both drop files (EXITINFO.BBS in the
// form the BBS reads), the result for the BBS's module and the scoreboard.
// Each is written and flushed beside its place first, under the day files'
// lock; only when every one of them is there are they renamed into place,
// one right after the other, with nothing in between. A failure before
// that commits none of them: the caller's time stays as the BBS gave it,
// and no turn, winning or game is counted that the BBS was not handed.
#include "game/settlefiles.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "game/daycap.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

constexpr int kLockWaitMs = 5000;  // as long as a node waits for another's settlement

// Nothing of the settlement is in place: every new file goes, and the run
// ends. The caller, when still there, is told that the time is as it was.
[[noreturn]] void Abandon(Console& c, Settlement& s, int rc, const std::string& file,
                          bool written) {
  for (plat::PendingReplace* r :
       {&s.barred, &s.turns, &s.won, &s.time.exitInfo, &s.time.dorinfo, &s.result, &s.score.file}) {
    plat::FileReplaceDrop(*r);
  }
  const std::string problem = rc == kTurnsLockBusy ? file + " (kept by another node)"
                                                   : FileProblem(file, rc, kDayFileMaxBytes);
  DebugLine(c.door, "Settlement not made: " + problem);
  NewLine(c);  // dropped when the caller has gone
  PutLine(c, {pc::kLightRed, pc::kBlack},
          "Sorry, your game could not be settled: your time is as it was.");
  PutLine(c, {pc::kLightRed, pc::kBlack}, "The sysop has been told why.");
  LocalFlush(c);
  if (rc == kTurnsLockBusy) Halt(c.door.Exit, ExitCode::kLockTimeout, problem);
  if (!written) Halt(c.door.Exit, ExitCode::kDayFiles, problem);
  // A file that could not be written in full: the run-time error of a
  // failed write, the file named on the sysop's console.
  StdOutLine(c, "Cannot write " + problem);
  LOTRIN_RUNERROR(WriteFailureCode(rc));
}

// One file's preparation: on a failure, `why` is the DOS result and `file`
// the file it was.
bool Prepared(int rc, int& why) {
  why = rc;
  return rc == 0;
}

}  // namespace

void BeginSettlement(Game& g, Settlement& s, std::int16_t minutes, int sign) {
  Console& c = g.con;
  int why = 0;
  if (!plat::LockAcquire(s.lock, DayFilesLock(c.door), kLockWaitMs, &why)) {
    Abandon(c, s, why != 0 ? why : kTurnsLockBusy, DayFilesLock(c.door), false);
  }
  // The drop files end the run themselves when they cannot be written:
  // nothing else is prepared yet.
  PrepareTimeChange(c, s.time, minutes, sign, g.bbs.converted);
}

void FinishSettlement(Game& g, Settlement& s, long bbsResult) {
  Console& c = g.con;
  std::string file;
  int why = 0;
  const bool ok = (!g.state.BrokeBank || Prepared(PrepareBarred(g, s.barred, &file), why)) &&
                  Prepared(PrepareTurns(g, s.turns, &file), why) &&
                  Prepared(PrepareWonToday(g, s.won, &file), why) &&
                  Prepared(PrepareScore(g, s.score, &file), why);
  if (!ok) {
    const plat::PendingReplace* failed[] = {&s.barred, &s.turns, &s.won, &s.score.file};
    bool written = false;
    for (const plat::PendingReplace* r : failed) {
      written = written || r->failed == plat::ReplaceStep::kWrite;
    }
    Abandon(c, s, why, file, written);
  }
  if (!Prepared(PrepareBbsResult(g.door, s.result, bbsResult), why)) {
    Abandon(c, s, why, BbsResultFile(g.door), true);
  }

  // In the order the day's files, the drop files and then what follows from
  // them are settled; the ones this run has no change for are not there.
  std::vector<plat::PendingReplace*> order;
  for (plat::PendingReplace* r :
       {&s.barred, &s.turns, &s.won, &s.time.exitInfo, &s.time.dorinfo, &s.result, &s.score.file}) {
    if (plat::FileReplacePending(*r)) order.push_back(r);
  }
  const int rc = plat::FileReplaceCommitAll(order);
  if (rc != 0) LOTRIN_RUNERROR(WriteFailureCode(rc));
  TimeChanged(c, s.time);
  if (s.time.handedBack) g.bbs.converted = false;
  ScoreCounted(c, s.score);
  plat::LockRelease(s.lock);
}

}  // namespace lotrin

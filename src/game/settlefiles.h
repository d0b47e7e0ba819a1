// The files of one settlement, committed together or not at all.
#pragma once

#include <cstdint>

#include "bbslink/timebank.h"
#include "game/game.h"
#include "platform/files.h"

namespace lotrin {

struct Console;
struct Game;

// A settlement's new files, each beside its place until the commit.
struct Settlement {
  plat::FileLock lock;  // the day files' lock, held from the first read to the commit
  TimeChange time;      // both drop files
  plat::PendingReplace barred, turns, won, result;
  ScoreUpdate score;
};

// Takes the day files' lock and writes the drop files with the caller's
// time moved by `minutes` (sign +1 adds) beside the old ones, EXITINFO.BBS
// in the BBS's own form; `s.time` then tells how far the time left moves.
// A lock never had ends the run with exit code 9, a drop file that cannot
// be written as AddTime's failures do; nothing has changed then.
void BeginSettlement(Game& g, Settlement& s, std::int16_t minutes, int sign);
// Writes the day files, the result for the BBS (`bbsResult` minutes) and
// the scoreboard beside their places, then commits every file at once and
// writes the scoreboard's forms. A file that cannot be read or made ends
// the run with exit code 12 naming it, one whose bytes cannot be written
// with a run-time error; then nothing is committed.
void FinishSettlement(Game& g, Settlement& s, long bbsResult);

}  // namespace lotrin

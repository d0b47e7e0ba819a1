// The day's cap on winnings across runs (LOTRIN_DAYCAP=ON): the minutes
// each caller won today, kept in "Lotrin.WON" beside the turns file, so
// that the bank breaks when the day's total reaches the most a caller may
// win in a day, however many runs and nodes it took. Off, the file is
// neither read nor written.
#pragma once

#include <string>

#include "platform/files.h"

namespace lotrin {

struct DoorInfoRecord;

struct Game;

// The file, in the door's state directory.
std::string WonFile(const DoorInfoRecord& door);
// At start: the minutes the caller won in earlier runs today, and the bank's
// limit of this run from them.
void LoadWonToday(Game& g);
// True when the caller's winnings today have reached the day's most.
bool DayCapReached(Game& g);
// The bank's limit again from the file, for runs of the same caller that
// settled on other nodes since this one started.
void RefreshDayCap(Game& g);
// The file with this run's winnings added to the caller's line, written
// beside its place for the settlement to commit; the settlement calls it
// holding the turns file's lock (`r` stays empty when there is nothing to
// add). 0, or the DOS result that kept it from being written (`failed`
// then names the file).
int PrepareWonToday(Game& g, plat::PendingReplace& r, std::string* failed);

}  // namespace lotrin

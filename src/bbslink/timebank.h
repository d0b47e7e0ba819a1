// Writing the caller's time back to the BBS (EXITINFO.BBS and line 12 of
// DORINFO1.DEF), the minutes to the BBS's next event, and the time bank.
// Each marks the sysop's status bar changed; the console draws it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exitinfo/ra200.h"
#include "platform/files.h"

namespace lotrin {

struct Console;

// The time limit of the call after a change of `minutes`, from the word
// EXITINFO.BBS holds: the BBS's signed count, in which a limit below zero
// is no time left. The result stays within 0 to 32767, so that no change
// wraps it round. A word that no minute changes is not passed through here
// at all: it stays as the BBS wrote it.
std::int16_t TimeLimitAfter(std::int16_t word, long minutes);

// The RemoteAccess 2.00 record made for a call whose BBS wrote none the
// door reads: every byte zero but the time limit, `minutes` left as the
// door writes the word (TimeLimitAfter), so that it says what line 12 of
// the DORINFO1.DEF made with it says.
ExitInfoRa200 CallExitInfo(long minutes);
// The bytes of EXITINFO.BBS holding `rec`: the record, then whatever the
// file held past it (`before` is the file as it was; empty for a new one).
std::string ExitInfoFileBytes(std::string_view before, const ExitInfoRa200& rec);

// The caller's time moves by `minutes` (added, or taken) in both drop
// files and in the record; the result is how far the time left moved (less
// where its 16-bit count stops).
long AddTime(Console& c, std::int16_t minutes);
long SubtractTime(Console& c, std::int16_t minutes);

// The same change in two steps, for a settlement that commits the drop
// files together with files of its own: PrepareTimeChange writes both new
// drop files beside the old ones and flushes them (EXITINFO.BBS in the
// BBS's own form when `handBack`: the run converted it and hands it back
// now), and changes nothing the BBS or the run can see; a failure ends the
// run as AddTime's does, with both files as they were and the file that
// failed named on the sysop's console. The caller renames the two into
// place, EXITINFO.BBS first, then calls TimeChanged; once `handedBack`, the
// BBS's EXITINFO.BBS is in its own form again. `sign` is +1 to add.
struct TimeChange {
  plat::PendingReplace exitInfo;
  plat::PendingReplace dorinfo;
  std::int16_t timeLeft = 0;   // the caller's time left once it is in place
  long moved = 0;              // how far that is from the time left now
  bool handedBack = false;     // EXITINFO.BBS goes back in the BBS's form
  std::string exitInfoBefore;  // EXITINFO.BBS as it was
};
void PrepareTimeChange(Console& c, TimeChange& t, std::int16_t minutes, int sign, bool handBack);
void TimeChanged(Console& c, const TimeChange& t);

std::int16_t MinutesToEvent(Console& c);
void BankDeposit(Console& c, std::string_view dir, std::string_view name, std::int16_t minutes);

}  // namespace lotrin

// Writing the caller's time back to the BBS (EXITINFO.BBS and line 12 of
// DORINFO1.DEF), the minutes to the BBS's next event, and the time bank.
// Each marks the sysop's status bar changed; the console draws it.
#pragma once

#include <cstdint>
#include <string_view>

namespace lotrin {

struct Console;

// The time limit of the call after a change of `minutes`, from the word
// EXITINFO.BBS holds. The word is the BBS's unsigned count: past 32767 it
// reads as 32767 (an "unlimited" 65535 among them), and the result stays
// within 0 to 32767, so that no change wraps it round.
std::int16_t TimeLimitAfter(std::uint16_t word, long minutes);

// The caller's time moves by `minutes` (added, or taken) in both drop
// files and in the record; the result is how far the time left moved (less
// where its 16-bit count stops).
long AddTime(Console& c, std::int16_t minutes);
long SubtractTime(Console& c, std::int16_t minutes);
std::int16_t MinutesToEvent(Console& c);
void BankDeposit(Console& c, std::string_view dir, std::string_view name, std::int16_t minutes);

}  // namespace lotrin

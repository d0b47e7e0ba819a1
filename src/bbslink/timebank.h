// Writing the caller's time back to the BBS (EXITINFO.BBS and line 12 of
// DORINFO1.DEF), the minutes to the BBS's next event, and the time bank.
#pragma once

#include <cstdint>
#include <string_view>

namespace lotrin {

void AddTime(std::int16_t minutes);
void SubtractTime(std::int16_t minutes);
std::int16_t MinutesToEvent();
void BankDeposit(std::string_view dir, std::string_view name, std::int16_t minutes);

}  // namespace lotrin

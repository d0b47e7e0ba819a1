// Decimal numbers in texts, the door's one rule for them: used by the kit's
// text routines and by the EXITINFO conversion alike.
#pragma once

#include <cstdint>
#include <string_view>

namespace lotrin {

// Integer value of a text: leading blanks skipped, an optional sign, then
// decimal digits and nothing else; 0 for an empty or malformed text or one
// outside the signed 16-bit range.
std::int16_t IntValue(std::string_view s);
// Strict form: true and the value only for a well-formed signed 16-bit number.
bool ParseInt16(std::string_view s, std::int16_t& out);

}  // namespace lotrin

// What the caller's line's sources share among themselves. Not for use
// outside platform/.
#pragma once

#include <cstdint>

#include "platform/line.h"

namespace lotrin::plat::line_internal {

// The telnet byte that starts a command (and, doubled, stands for itself).
constexpr std::uint8_t kTelnetIac = 255;

// The descriptor whose terminal modes we hold, -1 when none is a terminal.
int TermFd(const LineState& l);

// The door's first telnet offers, queued when the line opens.
void OfferOptions(LineState& l);
// One byte of input through the telnet stage: commands are answered or
// dropped, data goes on to DecodeChar.
void TelnetTake(LineState& l, std::uint8_t b);

// One byte of input, past the telnet stage, through the UTF-8 stage (if
// on), the escape sequences of the caller's keys and the CR folding.
void DecodeChar(LineState& l, std::uint8_t b);

}  // namespace lotrin::plat::line_internal

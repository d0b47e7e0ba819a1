// What the spy's socket server and the shell it lends the sysop's spy
// share. Not for use outside console/.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/spy.h"

namespace lotrin::spy_internal {

inline constexpr std::size_t kReadSlice = 4096;  // read from one spy per wake-up

// Queues a line of text for the spy to show.
void Notice(SpyPeer& p, std::string_view text);
// Sends what the spy takes now; false when it has gone.
bool SendPending(SpyPeer& p);
// The spy that has the sysop's keys, or none.
SpyPeer* KeysPeer(Console& c);
// A spy has gone. A chat its Alt-C began ends as the sysop's Esc ends it;
// the oldest spy left takes the keys.
void Drop(Console& c, SpyPeer& p);

}  // namespace lotrin::spy_internal

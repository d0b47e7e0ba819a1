// The sysop's console from anywhere: the door offers its local screen on a
// local socket that only the door's own user (and root) may reach, and
// lotrin-spy attaches to it from any terminal. A spy gets the whole grid
// whenever it changes (a spy that falls behind gets the newest one when it
// reads again, never a backlog) and sends the sysop's keys, which enter
// the door as the sysop's console's keys do. The first spy has the keys;
// the others watch only, and the oldest of them takes the keys when it
// leaves. Nothing a spy does (stall, flood, vanish) makes the door wait:
// every send is non-blocking, and what is queued for a spy is bounded.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/grid.h"
#include "platform/spywire.h"

namespace lotrin {

struct Console;

constexpr int kMaxSpies = 4;

struct SpyPeer {
  plat::UniqueFd fd;
  std::string out;  // queued for it: at most a screen and a few notices
  plat::WireReader in;
  plat::Grid sent;  // the last screen queued for it
  bool sentAny = false;
  bool keys = false;                           // this spy is the sysop
  int rows = plat::kRows, cols = plat::kCols;  // its terminal
  short revents = 0;                           // from the last wait
};

struct SpyState {
  plat::UniqueFd listen;
  std::string path;  // the socket's path, removed at every end
  short listenRevents = 0;
  // At most kMaxSpies; none (and nothing held for them) while nobody looks.
  std::vector<SpyPeer> peers;
  std::vector<std::uint8_t> keys;  // from the sysop's spy, not yet in the console's queue
  int fromSpy = 0;                 // leading keys of the console's queue that came from a spy
  bool lastKeyFromSpy = false;     // the last local key read came from a spy
  bool chatBySpy = false;          // a spy's Alt-C started the chat that runs now
};

// Where the door's sockets are: LOTRIN_SPY_DIR, else the user's runtime
// directory (lotrin-spy looks in the same place).
std::string SpyDir();
// Offers the console on a socket named for the node (unless LOTRIN_SPY is
// OFF); sockets of doors that are gone are removed first.
void SpyOpen(Console& c);
// Closes every spy and removes the socket.
void SpyClose(Console& c);

// The wait's descriptors: the listening socket and every spy (for output
// only while some is queued). Returns how many were added to fds (room
// for at most `room`).
int SpyPollFds(Console& c, pollfd* fds, int room);
// What the wait found for them.
void SpyPolled(Console& c, const pollfd* fds, int n);
// Acts on what the last wait found: new spies, keys, room to send. Keys
// from the sysop's spy join the console's key queue.
void SpyTakeInput(Console& c);
// Queues the grid for every spy whose last one differs and sends what it
// takes now.
void SpyFlush(Console& c);

// The last local key came from a spy that can take a shell (spyshell.h
// runs it).
bool SpyShellWanted(Console& c);

}  // namespace lotrin

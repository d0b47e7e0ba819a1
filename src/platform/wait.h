// Waiting without polling: every wait blocks in ppoll with the door's
// signals unblocked, so a signal is seen at once.
#pragma once

#include <poll.h>

namespace lotrin::plat {

// Waits until an fd is ready, the time-out (ms, -1 for none) passes, or a
// signal arrives (then the signal action runs). Returns poll's count.
int WaitReady(pollfd* fds, int n, int timeoutMs);
// A plain delay: no input is read. Signals still end it at once.
void Delay(int ms);
// Runs before every wait and delay (the console hands its output over there).
void SetBeforeWait(void (*hook)());

}  // namespace lotrin::plat

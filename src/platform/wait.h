// Waiting without polling: every wait blocks in ppoll with the door's
// signals unblocked, so a signal is seen at once.
#pragma once

#include <poll.h>

#include <string_view>

namespace lotrin::plat {

// Waits until an fd is ready, the time-out (ms, -1 for none) passes, or a
// signal arrives (then the signal action runs). Returns poll's count.
int WaitReady(pollfd* fds, int n, int timeoutMs);
// Writes every byte to fd: short writes go on, EINTR is retried, a full
// descriptor (EAGAIN) is waited for with WaitReady, so a signal is seen at
// once. False on an error, or when no byte could be written for timeoutMs.
bool WriteAll(int fd, std::string_view bytes, int timeoutMs = 5000);

}  // namespace lotrin::plat

#include "platform/wait.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"
#include "platform/runtime.h"

namespace lotrin::plat {
namespace {
void (*gBeforeWait)() = nullptr;
}  // namespace

void SetBeforeWait(void (*hook)()) {
  gBeforeWait = hook;
}

int WaitReady(pollfd* fds, int n, int timeoutMs) {
  if (gBeforeWait) gBeforeWait();
  CheckSignals();
  struct timespec ts {};
  struct timespec* tsp = nullptr;
  if (timeoutMs >= 0) {
    ts.tv_sec = timeoutMs / 1000;
    ts.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
    tsp = &ts;
  }
  int r = ppoll(fds, static_cast<nfds_t>(n), tsp, static_cast<const sigset_t*>(WaitSigmask()));
  if (r < 0) {
    r = 0;
    for (int i = 0; i < n; ++i) fds[i].revents = 0;
  }
  CheckSignals();
  return r;
}

void Delay(int ms) {
  std::int64_t end = MonotonicMs() + ms;
  for (;;) {
    std::int64_t left = end - MonotonicMs();
    if (left <= 0) break;
    WaitReady(nullptr, 0, static_cast<int>(left));
  }
}

}  // namespace lotrin::plat

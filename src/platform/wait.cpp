#include "platform/wait.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"
#include "platform/runtime.h"

namespace lotrin::plat {

int WaitReady(pollfd* fds, int n, int timeoutMs) {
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

bool WriteAll(int fd, std::string_view bytes, int timeoutMs) {
  if (fd < 0) return false;
  std::size_t done = 0;
  std::int64_t progress = MonotonicMs();
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      progress = MonotonicMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const std::int64_t left = progress + timeoutMs - MonotonicMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    WaitReady(&p, 1, static_cast<int>(left));
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

}  // namespace lotrin::plat

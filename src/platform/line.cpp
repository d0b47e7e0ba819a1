// The caller's line's traffic: the output queue handed to the kernel in
// large writes, input read in blocks and decoded, and the carrier.
#include "platform/line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/clock.h"
#include "platform/line_internal.h"
#include "platform/wait.h"

namespace lotrin::plat {

using namespace line_internal;

namespace {

constexpr std::int64_t kCarrierCheckMs = 50;  // at most one look at the line this often
constexpr std::size_t kReadBlock = 4096;

LineResult Hangup(LineState& l) {
  l.carrier = false;
  l.out.clear();
  return LineResult::kHangup;
}

bool Interrupted() {
  return errno == EINTR;
}
bool WouldBlock() {
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

}  // namespace

void LineQueue(LineState& l, std::uint8_t ch) {
  LineEncode(l, ch);
}

bool LineRoom(const LineState& l) {
  return l.out.size() < kLineQueueSize;
}

LineResult LineFlush(LineState& l, int timeoutMs) {
  if (l.out.empty() || l.flushing) return LineResult::kOk;
  if (l.outFd < 0) return Hangup(l);
  l.flushing = true;
  LineResult result = LineResult::kOk;
  std::int64_t progress = MonotonicMs();
  while (!l.out.empty()) {
    ssize_t n = l.isSocket ? send(l.outFd, l.out.data(), l.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                           : write(l.outFd, l.out.data(), l.out.size());
    if (n > 0) {
      l.out.erase(0, static_cast<std::size_t>(n));
      progress = MonotonicMs();
      continue;
    }
    if (n < 0 && Interrupted()) continue;
    if (n < 0 && !WouldBlock()) {
      result = Hangup(l);  // EPIPE, ECONNRESET, EIO, or a line that is otherwise gone
      break;
    }
    std::int64_t left = progress + timeoutMs - MonotonicMs();
    if (left <= 0) {
      result = LineResult::kTimeout;
      break;
    }
    pollfd fds[2];
    int nfds = 1;
    fds[0] = pollfd{l.outFd, static_cast<short>(POLLOUT | (l.inFd == l.outFd ? POLLRDHUP : 0)), 0};
    if (l.inFd >= 0 && l.inFd != l.outFd) fds[nfds++] = pollfd{l.inFd, POLLRDHUP, 0};
    WaitReady(fds, nfds, left > INT_MAX ? INT_MAX : static_cast<int>(left));
    constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
    if ((fds[0].revents & (kGone | POLLRDHUP)) != 0 ||
        (nfds == 2 && (fds[1].revents & (kGone | POLLRDHUP)) != 0)) {
      result = Hangup(l);
      break;
    }
  }
  l.flushing = false;
  return result;
}

bool LineCharWaiting(LineState& l) {
  LineKeyTimeout(l, MonotonicMs());
  if (l.inPos < l.in.size()) return true;
  if (l.inFd < 0) return false;
  char buf[kReadBlock];
  for (;;) {
    ssize_t n =
        l.isSocket ? recv(l.inFd, buf, sizeof buf, MSG_DONTWAIT) : read(l.inFd, buf, sizeof buf);
    if (n > 0) {
      LineDecode(l, std::string_view(buf, static_cast<std::size_t>(n)), MonotonicMs());
      break;
    }
    if (n < 0 && Interrupted()) continue;
    if (n < 0 && WouldBlock()) break;
    l.carrier = false;  // end of file, EIO from a hung-up terminal, a reset connection
    break;
  }
  return l.inPos < l.in.size();
}

std::uint8_t LineReceive(LineState& l) {
  if (l.inPos >= l.in.size()) return 0;
  const auto b = static_cast<std::uint8_t>(l.in[l.inPos++]);
  if (l.inPos == l.in.size()) {
    l.in.clear();
    l.inPos = 0;
  }
  return b;
}

bool LineCarrier(LineState& l) {
  if (!l.carrier) return false;
  const std::int64_t now = MonotonicMs();
  if (now < l.nextCarrierCheckMs) return true;
  l.nextCarrierCheckMs = now + kCarrierCheckMs;
  if (l.inFd < 0) {
    l.carrier = false;
    return false;
  }
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  pollfd fds[2];
  int nfds = 1;
  fds[0] = pollfd{l.inFd, POLLIN | POLLRDHUP, 0};
  if (l.outFd >= 0 && l.outFd != l.inFd)
    fds[nfds++] = pollfd{l.outFd, 0, 0};  // a reader gone: POLLERR
  int r;
  do {
    r = poll(fds, static_cast<nfds_t>(nfds), 0);
  } while (r < 0 && Interrupted());
  if (r > 0) {
    if ((fds[0].revents & kGone) != 0 || (nfds == 2 && (fds[1].revents & kGone) != 0)) {
      l.carrier = false;
    } else if ((fds[0].revents & POLLRDHUP) != 0) {
      // The caller's side is closed; keys sent before it are still read first.
      int waiting = 0;
      if ((fds[0].revents & POLLIN) == 0 || ioctl(l.inFd, FIONREAD, &waiting) != 0 ||
          waiting <= 0) {
        l.carrier = false;
      }
    }
  }
  if (l.carrier && l.hasModemLines) {
    int bits = 0;
    if (ioctl(TermFd(l), TIOCMGET, &bits) != 0 || (bits & TIOCM_CAR) == 0) l.carrier = false;
  }
  return l.carrier;
}

}  // namespace lotrin::plat

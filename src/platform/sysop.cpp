#include "platform/sysop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/wait.h"

namespace lotrin::plat {
namespace {

void SaveModes(SysopTerm& t) {
  t.isTty = isatty(t.inFd) == 1;
  if (t.isTty && tcgetattr(t.inFd, &t.savedModes) == 0) t.saved = true;
}

}  // namespace

bool SysopOpenStdio(SysopTerm& t) {
  t = SysopTerm{};
  t.inFd = 0;
  t.outFd = 1;
  t.inputOpen = fcntl(0, F_GETFL) != -1;
  if (fcntl(1, F_GETFL) == -1) return false;
  SaveModes(t);
  return true;
}

bool SysopOpenPath(SysopTerm& t, std::string_view path) {
  t = SysopTerm{};
  std::string p(path);
  int fd;
  do {
    fd = open(p.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  t.own.Reset(fd);
  t.inFd = fd;
  t.outFd = fd;
  t.inputOpen = true;
  SaveModes(t);
  return true;
}

void SysopRaw(SysopTerm& t) {
  if (!t.saved) return;
  termios raw = t.savedModes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(t.inFd, TCSANOW, &raw);
}

void SysopCooked(SysopTerm& t) {
  if (t.saved) (void)tcsetattr(t.inFd, TCSADRAIN, &t.savedModes);  // a dead terminal refuses
}

void SysopRestore(SysopTerm& t) {
  if (t.saved) {
    // A hung-up terminal answers with an error here; nothing more to do then.
    (void)tcsetattr(t.inFd, TCSADRAIN, &t.savedModes);
  }
  if (t.own.Valid()) {
    t.own.Reset();
    t.inFd = t.outFd = -1;
  }
}

bool SysopSize(const SysopTerm& t, int& rows, int& cols) {
  winsize ws{};
  if (t.outFd < 0 || ioctl(t.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return false;
  }
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

bool SysopResizeUntold(const SysopTerm& t) {
  if (t.outFd < 0 || isatty(t.outFd) != 1) return false;  // no size to tell at all
  // Our controlling terminal answers with our session; any other errs.
  const pid_t sid = tcgetsid(t.outFd);
  return sid < 0 || sid != getsid(0);
}

bool SysopWrite(SysopTerm& t, std::string_view bytes) {
  return WriteAll(t.outFd, bytes, 5000);
}

std::string SysopReadAvailable(SysopTerm& t) {
  std::string out;
  if (!t.inputOpen || t.inFd < 0) return out;
  for (;;) {
    pollfd p{t.inFd, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
    char buf[512];
    ssize_t n = read(t.inFd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buf) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    t.inputOpen = false;  // end of file or a dead terminal
    break;
  }
  return out;
}

}  // namespace lotrin::plat

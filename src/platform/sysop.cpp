#include "platform/sysop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace lotrin::plat {
namespace {

// What a descriptor written after a poll gets at once: a serial terminal
// says it has room while its driver holds fewer than 256 bytes.
constexpr std::size_t kPollPiece = 256;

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

// The modes change at once, never after the output has drained: a
// terminal that nobody reads would never drain. What the door wrote before
// has had its output processing already.
void SysopCooked(SysopTerm& t) {
  if (t.saved) (void)tcsetattr(t.inFd, TCSANOW, &t.savedModes);  // a dead terminal refuses
}

void SysopRestore(SysopTerm& t) {
  if (t.saved) {
    // A hung-up terminal answers with an error here; nothing more to do then.
    (void)tcsetattr(t.inFd, TCSANOW, &t.savedModes);
  }
  t.writer.Reset();
  t.writeFd = -1;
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

void SysopOutputNoWait(SysopTerm& t) {
  t.writer.Reset();
  t.writeFd = t.outFd;
  t.writeBySend = t.writeAfterPoll = false;
  struct stat st {};
  if (t.outFd < 0 || fstat(t.outFd, &st) != 0) return;
  if (S_ISSOCK(st.st_mode)) {
    t.writeBySend = true;
    return;
  }
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return;  // a file never waits for a reader
  // Opened anew, a pty's master side would be a new pty.
  int ptyNumber = 0;
  if (ioctl(t.outFd, TIOCGPTN, &ptyNumber) != 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(t.outFd);
    int fd;
    do {
      fd = open(self.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    UniqueFd fresh(fd);
    struct stat again {};
    if (fresh.Valid() && fstat(fresh.Get(), &again) == 0 && again.st_dev == st.st_dev &&
        again.st_ino == st.st_ino && again.st_rdev == st.st_rdev) {
      t.writeFd = fresh.Get();
      t.writer = std::move(fresh);
      return;
    }
  }
  t.writeAfterPoll = true;
}

long SysopWriteNow(SysopTerm& t, std::string_view bytes) {
  if (t.writeFd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t piece = bytes.size() - done;
    if (t.writeAfterPoll) {
      pollfd p{t.writeFd, POLLOUT, 0};
      const int r = poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return -1;
      if ((p.revents & POLLOUT) == 0) break;
      piece = std::min(piece, kPollPiece);
    }
    const ssize_t n = t.writeBySend
                          ? send(t.writeFd, bytes.data() + done, piece, MSG_DONTWAIT | MSG_NOSIGNAL)
                          : write(t.writeFd, bytes.data() + done, piece);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return -1;  // a terminal that has gone (EIO after a hang-up, EPIPE)
  }
  return static_cast<long>(done);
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

// Opening and closing the caller's line, and its modem lines.
//
// Every descriptor is used non-blocking, but the BBS's
// own open file descriptions are never changed for long: a socket is read
// and written with MSG_DONTWAIT, an inherited terminal, pipe or FIFO is
// opened again through /proc/self/fd for a description of our own, and only
// where that fails does the shared description get O_NONBLOCK, which
// LineClose takes off again. A terminal is raw while the door runs and gets
// its modes back at the end.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "common/ascii.h"
#include "platform/line.h"
#include "platform/line_internal.h"

namespace lotrin::plat {

using namespace line_internal;

namespace {

struct Endpoint {
  LineKind kind = LineKind::kNone;
  int fd = -1;
  std::string path;
  bool telnet = false;
  bool utf8 = false;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "stdio" | "fd:N" | a path, then ",telnet" and ",utf8" in any order. An
// empty base is standard input and output, as an unset variable is.
bool ParseEndpoint(std::string_view text, Endpoint& e) {
  std::size_t comma = text.find(',');
  std::string_view base = Trim(text.substr(0, comma));
  while (comma != std::string_view::npos) {
    std::size_t next = text.find(',', comma + 1);
    std::string_view opt =
        Trim(text.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1));
    if (SameNoCase(opt, "telnet")) {
      e.telnet = true;
    } else if (SameNoCase(opt, "utf8")) {
      e.utf8 = true;
    } else {
      return false;
    }
    comma = next;
  }
  if (base.empty() || SameNoCase(base, "stdio")) {
    e.kind = LineKind::kStdio;
    return true;
  }
  if (base.size() > 3 && SameNoCase(base.substr(0, 3), "fd:")) {
    long long n = 0;
    for (char c : base.substr(3)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
      if (n > INT_MAX) return false;
    }
    e.kind = LineKind::kFd;
    e.fd = static_cast<int>(n);
    return true;
  }
  e.kind = LineKind::kSerial;
  e.path = std::string(base);
  return true;
}

// An open descriptor that can carry a caller: a terminal, pipe, FIFO or
// other character device, or a connected stream socket, open for the
// directions asked.
bool Usable(int fd, bool reading, bool writing, bool& socket) {
  socket = false;
  int fl = fcntl(fd, F_GETFL);
  if (fl == -1) return false;
  int acc = fl & O_ACCMODE;
  if (reading && acc == O_WRONLY) return false;
  if (writing && acc == O_RDONLY) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (S_ISSOCK(st.st_mode)) {
    socket = true;
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
    sockaddr_storage peer{};
    socklen_t plen = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) == 0;
  }
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
}

// A second, non-blocking open file description of what fd refers to, or -1.
int ReopenPrivate(int fd, int accessMode) {
  int ptn = 0;
  if (ioctl(fd, TIOCGPTN, &ptn) == 0) return -1;  // a pty master: opening it again makes a new pty
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int nfd;
  do {
    nfd = open(path, accessMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (nfd < 0 && errno == EINTR);
  if (nfd < 0) return -1;
  struct stat a {
  }, b{};
  if (fstat(fd, &a) == 0 && fstat(nfd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    return nfd;
  }
  close(nfd);
  return -1;
}

// Non-blocking access to an inherited descriptor: a description of our own
// where one can be had, else O_NONBLOCK on the shared one (old flags kept).
bool NonBlocking(int fd, int& useFd, UniqueFd& own, int& oldFlags) {
  useFd = fd;
  own.Reset();
  oldFlags = -1;
  int fl = fcntl(fd, F_GETFL);
  if (fl == -1) return false;
  int nfd = ReopenPrivate(fd, fl & O_ACCMODE);
  if (nfd >= 0) {
    own.Reset(nfd);
    useFd = nfd;
    return true;
  }
  if (fl & O_NONBLOCK) return true;
  if (fcntl(fd, F_SETFL, fl | O_NONBLOCK) == -1) return false;
  oldFlags = fl;
  return true;
}

bool IsSocketFd(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Saves a terminal's modes and makes it raw. A device path also gets 8N1,
// the receiver on, modem control off (so nothing blocks on DCD) and the
// hardware handshake as asked; its speed stays as the BBS set it.
bool TakeTerminal(LineState& l, int fd, bool serialPort) {
  if (tcgetattr(fd, &l.modes) != 0) return false;
  l.savedModes = true;
  l.isTty = true;
  l.outSpeed = cfgetospeed(&l.modes);
  termios raw = l.modes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (serialPort) {
    raw.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    raw.c_cflag |= CS8 | CREAD | CLOCAL;
    if (l.flowControl) raw.c_cflag |= CRTSCTS;
  }
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  int bits = 0;
  l.hasModemLines = ioctl(fd, TIOCMGET, &bits) == 0;
  return true;
}

bool OpenSerial(LineState& l, const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  l.ownIn.Reset(fd);
  l.inFd = l.outFd = fd;
  if (isatty(fd) != 1) return false;
  return TakeTerminal(l, fd, true);
}

bool OpenInherited(LineState& l, int in, int out) {
  bool inSocket = false, outSocket = false;
  if (!Usable(in, true, in == out, inSocket)) return false;
  if (in != out && !Usable(out, false, true, outSocket)) return false;
  if (in == out) outSocket = inSocket;
  l.isSocket = inSocket && outSocket;
  l.inFd = in;
  l.outFd = out;
  if (!l.isSocket) {
    int useIn = in;
    if (!NonBlocking(in, useIn, l.ownIn, l.inFlags)) return false;
    l.inFd = useIn;
    if (in == out) {
      l.outFd = useIn;
    } else {
      int useOut = out;
      if (!NonBlocking(out, useOut, l.ownOut, l.outFlags)) return false;
      l.outFd = useOut;
    }
  }
  int term = isatty(l.inFd) == 1 ? l.inFd : (isatty(l.outFd) == 1 ? l.outFd : -1);
  if (term >= 0) (void)TakeTerminal(l, term, false);  // a terminal that refuses stays as it is
  return true;
}

// Gives back what LineOpen took, in the reverse order: modes, flags, descriptors.
void Release(LineState& l) {
  int term = TermFd(l);
  if (l.savedModes && term >= 0) (void)tcsetattr(term, TCSANOW, &l.modes);  // a dead line refuses
  l.savedModes = false;
  l.isTty = false;
  if (l.outFlags >= 0 && l.outFd >= 0) (void)fcntl(l.outFd, F_SETFL, l.outFlags);
  if (l.inFlags >= 0 && l.inFd >= 0) (void)fcntl(l.inFd, F_SETFL, l.inFlags);
  l.inFlags = l.outFlags = -1;
  l.ownOut.Reset();
  l.ownIn.Reset();
}

// Makes fd refer to what with refers to (a failure leaves fd as it was).
void Replace(int fd, int with) {
  while (dup2(with, fd) < 0 && errno == EINTR) {
  }
}

}  // namespace

// The descriptor whose terminal modes we hold.
int line_internal::TermFd(const LineState& l) {
  if (!l.isTty) return -1;
  if (l.inFd >= 0 && isatty(l.inFd) == 1) return l.inFd;
  return l.outFd;
}

bool LineOpen(LineState& l, std::string_view endpoint) {
  if (l.kind != LineKind::kNone) LineClose(l);
  const bool flow = l.flowControl;
  l = LineState{};
  l.flowControl = flow;
  Endpoint e;
  if (!ParseEndpoint(endpoint, e)) return false;
  l.kind = e.kind;
  bool ok = false;
  switch (e.kind) {
    case LineKind::kSerial: ok = OpenSerial(l, e.path); break;
    case LineKind::kStdio: ok = OpenInherited(l, 0, 1); break;
    case LineKind::kFd:
      l.fdNumber = e.fd;
      ok = OpenInherited(l, e.fd, e.fd);
      break;
    case LineKind::kNone: break;
  }
  if (!ok) {
    Release(l);
    l = LineState{};
    l.flowControl = flow;
    return false;
  }
  l.telnet = e.telnet;
  l.utf8 = e.utf8;
  l.carrier = true;
  if (l.telnet) OfferOptions(l);
  return true;
}

void LineClose(LineState& l) {
  if (l.kind == LineKind::kNone) return;
  Release(l);
  const bool flow = l.flowControl;
  l = LineState{};
  l.flowControl = flow;
}

void LineLinger(LineState& l, int ms) {
  const int term = TermFd(l);
  if (term < 0 || l.hasModemLines) return;
  pollfd p{term, 0, 0};  // only a hang-up or an error wakes it
  (void)poll(&p, 1, ms);
}

void LineDtr(LineState& l, bool on) {
  if (l.kind == LineKind::kNone) return;
  const int term = TermFd(l);
  if (on) {
    if (l.hasModemLines) {
      int bits = TIOCM_DTR;
      (void)ioctl(term, TIOCMBIS, &bits);
    } else if (term >= 0) {
      termios t{};
      if (tcgetattr(term, &t) == 0 && cfsetospeed(&t, l.outSpeed) == 0)
        (void)tcsetattr(term, TCSANOW, &t);
    }
    return;
  }
  if (l.hasModemLines) {
    int bits = TIOCM_DTR;
    (void)ioctl(term, TIOCMBIC, &bits);
  } else if (term >= 0) {
    termios t{};
    if (tcgetattr(term, &t) == 0 && cfsetospeed(&t, B0) == 0) (void)tcsetattr(term, TCSANOW, &t);
  } else if (l.inFd >= 0) {
    if (IsSocketFd(l.inFd)) (void)shutdown(l.inFd, SHUT_RDWR);
    if (l.outFd != l.inFd && IsSocketFd(l.outFd)) (void)shutdown(l.outFd, SHUT_RDWR);
    if (!l.isSocket) {
      // A pipe or other stream: let go of every descriptor we hold on it, so
      // the other side sees the end. What was inherited becomes /dev/null,
      // so that nothing else in the process writes to the caller.
      Release(l);
      int null;
      do {
        null = open("/dev/null", O_RDWR | O_CLOEXEC);
      } while (null < 0 && errno == EINTR);
      if (null >= 0) {
        if (l.kind == LineKind::kStdio) {
          Replace(0, null);
          Replace(1, null);
        } else if (l.fdNumber >= 0) {
          Replace(l.fdNumber, null);
        }
        close(null);
      }
      l.inFd = l.outFd = -1;
    }
  }
  if (!l.hangupFile.empty()) {
    // A link in its place is left alone: what it names is never made or emptied.
    int fd;
    do {
      fd = open(l.hangupFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) close(fd);
  }
  if (l.kind != LineKind::kSerial) l.carrier = false;
}

void LineFlowControl(LineState& l, bool on) {
  l.flowControl = on;
  if (l.kind != LineKind::kSerial || !l.savedModes) return;
  termios t{};
  if (tcgetattr(l.inFd, &t) != 0) return;
  if (on) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  (void)tcsetattr(l.inFd, TCSANOW, &t);
}

}  // namespace lotrin::plat

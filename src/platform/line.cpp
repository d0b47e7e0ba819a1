// The caller's line. Every descriptor is used non-blocking, but the BBS's
// own open file descriptions are never changed for long: a socket is read
// and written with MSG_DONTWAIT, an inherited terminal, pipe or FIFO is
// opened again through /proc/self/fd for a description of our own, and only
// where that fails does the shared description get O_NONBLOCK, which
// LineClose takes off again. A terminal is raw while the door runs and gets
// its modes back at the end.
#include "platform/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/cp437.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/wait.h"

namespace lotrin::plat {
namespace {

// Telnet command bytes.
constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

// telnetPhase values.
constexpr int kData = 0;
constexpr int kAfterIac = 1;
constexpr int kOption = 2;
constexpr int kSub = 3;
constexpr int kSubIac = 4;

// Telnet options the door takes part in, and the Q-method states.
constexpr std::uint8_t kOptBinary = 0;
constexpr std::uint8_t kOptEcho = 1;
constexpr std::uint8_t kOptSga = 3;
enum : std::uint8_t { kQNo = 0, kQYes, kQWantNo, kQWantYes };

// Escape-sequence phases of the caller's keys.
constexpr int kEscNone = 0;
constexpr int kEscSeen = 1;
constexpr int kEscCsi = 2;
constexpr int kEscSs3 = 3;
constexpr int kEscMaxLength = 32;  // a longer "sequence" is dropped

constexpr std::int64_t kCarrierCheckMs = 50;  // at most one look at the line this often
constexpr std::size_t kReadBlock = 4096;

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

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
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

// The descriptor whose terminal modes we hold.
int TermFd(const LineState& l) {
  if (!l.isTty) return -1;
  if (l.inFd >= 0 && isatty(l.inFd) == 1) return l.inFd;
  return l.outFd;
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

// A CR followed at once by LF or NUL is one CR.
void Fold(LineState& l, std::uint8_t b) {
  if (l.afterCr && (b == '\n' || b == 0)) {
    l.afterCr = false;
    return;
  }
  l.afterCr = b == '\r';
  l.in.push_back(static_cast<char>(b));
}

// The caller's keys after decoding: an escape sequence (ESC [ ... final,
// ESC O x) is no key at all; a lone ESC waits for the pause to run out.
void Key(LineState& l, std::uint8_t b) {
  switch (l.escPhase) {
    case kEscSeen:
      if (b == '[' || b == 'O') {
        l.escPhase = b == '[' ? kEscCsi : kEscSs3;
        l.escLength = 2;
        return;
      }
      l.escPhase = kEscNone;
      Fold(l, 0x1B);  // ESC and what follows it are keys of their own
      break;
    case kEscCsi:
      if (b >= 0x40 && b <= 0x7E) {
        l.escPhase = kEscNone;  // the final byte ends it
        return;
      }
      if (b >= 0x20 && b <= 0x3F && ++l.escLength < kEscMaxLength) return;
      l.escPhase = kEscNone;  // broken off: the sequence is dropped
      if (b >= 0x20 && b <= 0x3F) return;
      break;
    case kEscSs3:
      l.escPhase = kEscNone;
      if (b >= 0x20 && b <= 0x7E) return;
      break;
    default: break;
  }
  if (b == 0x1B) {
    l.escPhase = kEscSeen;
    l.escAt = l.nowMs;
    return;
  }
  Fold(l, b);
}

// Length of the UTF-8 character a lead byte starts, 0 when it starts none.
std::size_t Utf8Length(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The second byte of a character: a continuation byte, narrowed after the
// leads whose plain range would allow overlong forms, surrogates or values
// past U+10FFFF.
bool SecondByteFits(std::uint8_t lead, std::uint8_t b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

// Puts one byte through the UTF-8 stage (if on) and the CR folding.
void DecodeChar(LineState& l, std::uint8_t b) {
  if (!l.utf8) {
    Key(l, b);
    return;
  }
  std::string& p = l.utf8Pending;
  if (!p.empty()) {
    const auto lead = static_cast<std::uint8_t>(p[0]);
    bool fits = p.size() == 1 ? SecondByteFits(lead, b) : (b >= 0x80 && b <= 0xBF);
    if (fits) {
      p.push_back(static_cast<char>(b));
      if (p.size() < Utf8Length(lead)) return;
      char32_t cp = lead & (p.size() == 2 ? 0x1F : p.size() == 3 ? 0x0F : 0x07);
      for (std::size_t i = 1; i < p.size(); ++i)
        cp = (cp << 6) | (static_cast<std::uint8_t>(p[i]) & 0x3F);
      p.clear();
      int c = UnicodeToCp437(cp);
      if (c >= 0) Key(l, static_cast<std::uint8_t>(c));
      return;
    }
    p.clear();  // a broken character is dropped; b starts afresh
  }
  if (b < 0x80) {
    Key(l, b);
  } else if (Utf8Length(b) != 0) {
    p.push_back(static_cast<char>(b));
  }
}

void SendCommand(LineState& l, std::uint8_t command, std::uint8_t option) {
  l.out.push_back(static_cast<char>(kIac));
  l.out.push_back(static_cast<char>(command));
  l.out.push_back(static_cast<char>(option));
}

// What the door will do itself, and what it lets the caller's side do.
bool WeMay(std::uint8_t option) {
  return option == kOptEcho || option == kOptSga || option == kOptBinary;
}
bool TheyMay(std::uint8_t option) {
  return option == kOptSga || option == kOptBinary;
}

// Answers one request as RFC 1143 has it: agree where the door can, refuse
// the rest, and never answer a request that changes nothing, so two sides
// cannot loop.
void Negotiate(LineState& l, std::uint8_t command, std::uint8_t option) {
  const bool aboutUs = command == kDo || command == kDont;
  const bool enable = command == kWill || command == kDo;
  std::uint8_t& q = aboutUs ? l.usState[option] : l.himState[option];
  const std::uint8_t yes = aboutUs ? kWill : kDo;
  const std::uint8_t no = aboutUs ? kWont : kDont;
  const bool allowed = aboutUs ? WeMay(option) : TheyMay(option);
  if (enable) {
    switch (q) {
      case kQNo:
        if (allowed) {
          q = kQYes;
          SendCommand(l, yes, option);
        } else {
          SendCommand(l, no, option);
        }
        break;
      case kQWantNo: q = kQNo; break;  // an answer to our refusal: we stay off
      case kQWantYes: q = kQYes; break;
      default: break;  // already on
    }
  } else {
    switch (q) {
      case kQYes:
        q = kQNo;
        SendCommand(l, no, option);
        break;
      case kQWantNo:
      case kQWantYes: q = kQNo; break;
      default: break;  // already off
    }
  }
}

// The door owns the conversation: it offers to echo and to suppress
// go-ahead, and asks for binary both ways, so that a plain telnet client
// sends each key at once and does not echo it itself.
void OfferOptions(LineState& l) {
  for (std::uint8_t option : {kOptEcho, kOptSga, kOptBinary}) {
    l.usState[option] = kQWantYes;
    SendCommand(l, kWill, option);
  }
  for (std::uint8_t option : {kOptSga, kOptBinary}) {
    l.himState[option] = kQWantYes;
    SendCommand(l, kDo, option);
  }
}

}  // namespace

int LineKeyDeadline(const LineState& l, std::int64_t nowMs) {
  if (l.escPhase != kEscSeen) return -1;
  const std::int64_t left = l.escAt + kLineEscPauseMs - nowMs;
  return left <= 0 ? 0 : static_cast<int>(left);
}

void LineKeyTimeout(LineState& l, std::int64_t nowMs) {
  if (l.escPhase != kEscSeen || nowMs - l.escAt < kLineEscPauseMs) return;
  l.escPhase = kEscNone;
  Fold(l, 0x1B);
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

void LineEncode(LineState& l, std::uint8_t ch) {
  if (l.utf8 && ch >= 0x80) {
    AppendUtf8(l.out, Cp437ToUnicode(ch));  // never a 255 byte
    return;
  }
  l.out.push_back(static_cast<char>(ch));
  if (l.telnet && ch == kIac) l.out.push_back(static_cast<char>(kIac));
}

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

void LineDecode(LineState& l, std::string_view bytes, std::int64_t nowMs) {
  l.nowMs = nowMs;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!l.telnet) {
      DecodeChar(l, b);
      continue;
    }
    switch (l.telnetPhase) {
      case kData:
        if (b == kIac) {
          l.telnetPhase = kAfterIac;
        } else {
          DecodeChar(l, b);
        }
        break;
      case kAfterIac:
        if (b == kIac) {
          l.telnetPhase = kData;
          DecodeChar(l, b);
        } else if (b >= kWill && b <= kDont) {
          l.telnetCommand = b;
          l.telnetPhase = kOption;
        } else if (b == kSb) {
          l.telnetPhase = kSub;
        } else {
          l.telnetPhase = kData;  // a command without an option byte
        }
        break;
      case kOption:
        Negotiate(l, l.telnetCommand, b);
        l.telnetPhase = kData;
        break;
      case kSub:
        if (b == kIac) l.telnetPhase = kSubIac;
        break;
      case kSubIac: l.telnetPhase = b == kSe ? kData : kSub; break;
      default: l.telnetPhase = kData; break;
    }
  }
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
    int fd;
    do {
      fd = open(l.hangupFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

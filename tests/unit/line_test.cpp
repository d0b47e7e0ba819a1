// The caller's line: input decoding and output encoding as byte tables (each
// input case also split across two reads at every byte), then the line
// itself over socket pairs, pipes on standard input and output, and ptys:
// which endpoints open, large writes, the transmit time-out, hang-ups,
// carrier, raw mode and its restoration, DTR, flow control, and the BBS's
// descriptors left as they were found.
#include "platform/line.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"

namespace lotrin::plat {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot stretch or shorten a measurement.
// The cast cuts off fractions: 199.9 ms counts as 199.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// ---------------------------------------------------------------- decoding

struct DecodeCase {
  // Shown through SCOPED_TRACE when a case fails, since the loops run many cases inside one test.
  const char* name;
  bool telnet;
  bool utf8;
  // Both strings may hold NUL bytes. A literal with a NUL inside needs the s suffix, because
  // building a std::string from a plain literal stops at the first NUL and would silently shorten
  // the case.
  std::string in;
  std::string want;
};

using namespace std::string_literals;

// Literals are cut in two where a hex escape is followed by a letter that is also a hex digit:
// "\xff" "b" is two bytes, while "\xffb" would be read as one escape too large for a char. Keep
// the cuts when adding cases.
std::vector<DecodeCase> DecodeCases() {
  // clang-format off
  return {
      // telnet
      {"IAC IAC is one 255", true, false, "a\xff\xff" "b", "a\xff" "b"},
      {"WILL WONT DO DONT and their option dropped", true, false,
       "\xff\xfb\x01" "a\xff\xfc\x03" "b\xff\xfd\x18" "c\xff\xfe\x1f" "d", "abcd"},
      {"an option byte of 255 is still the option", true, false, "\xff\xfd\xff" "e", "e"},
      {"subnegotiation dropped whole", true, false, "x\xff\xfa\x18\x00VT100\xff\xf0y"s, "xy"},
      {"IAC IAC inside SB stays inside, a plain F0 does not end it", true, false,
       "\xff\xfa\x18\xff\xff\xf0\xff\xf0z", "z"},
      {"commands without an option dropped", true, false,
       "\xff\xf1" "a\xff\xf6" "b\xff\xf9" "c\xff\xf0" "d", "abcd"},
      {"telnet CR NUL and CR LF are Enter", true, false, "a\r\0b\r\nc"s, "a\rb\rc"},
      {"without telnet IAC is data", false, false, "\xff\xfb\x01\xff\xff", "\xff\xfb\x01\xff\xff"},
      // UTF-8
      {"ASCII passes, an escape sequence is no key", false, true, "Hi \x1b[A~", "Hi ~"},
      {"two-byte characters", false, true, "\xc3\xa9\xc3\x87\xc3\xbc", "\x82\x80\x81"},
      {"box characters and the small square", false, true,
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x96\xa0", "\xc9\xcd\xbb\xfe"},
      {"no-break space is FF", false, true, "\xc2\xa0", "\xff"},
      {"no code page 437 form: dropped", false, true, "a\xe2\x82\xac" "b\xf0\x9f\x98\x80" "c", "abc"},
      {"lone continuation bytes dropped", false, true, "\x80" "a\xbf" "b", "ab"},
      {"a character cut short by ASCII", false, true, "\xc3" "a\xe2\x95" "b", "ab"},
      {"a character cut short by a new lead", false, true, "\xe2\xc3\xa9", "\x82"},
      {"overlong forms dropped", false, true, "\xc0\xaf" "x\xe0\x80\xaf" "y\xf0\x80\x80\xaf" "z", "xyz"},
      {"surrogates dropped", false, true, "\xed\xa0\x80" "y", "y"},
      {"past U+10FFFF dropped", false, true, "\xf4\x90\x80\x80" "z\xf5\x80\x80\x80" "w\xff" "v", "zwv"},
      {"without utf8 the bytes are code page 437", false, false, "\xc3\xa9", "\xc3\xa9"},
      // both
      {"a telnet command inside a character", true, true, "\xc3\xff\xfb\x01\xa9", "\x82"},
      {"IAC IAC is 255, which is not UTF-8", true, true, "\xff\xff" "a", "a"},
      // a caller's function and cursor keys are no keys
      {"F1 (SS3)", false, false, "a\x1bOPb", "ab"},
      {"Home (CSI)", false, false, "a\x1b[Hb", "ab"},
      {"F5 with parameters", false, false, "a\x1b[15~b", "ab"},
      {"cursor up in application mode", false, false, "\x1bOA" "p", "p"},
      {"a private CSI", false, false, "\x1b[?1;2c" "q", "q"},
      {"ESC and a letter are two keys", false, false, "\x1bx", "\x1bx"},
      {"ESC ESC: the first is a key", false, false, "\x1b\x1b[Az", "\x1bz"},
      {"a sequence broken by a control byte: the byte stays", false, false, "\x1b[1\r", "\r"},
      {"a lone ESC waits", false, false, "a\x1b", "a"},
      {"escape sequences inside telnet", true, false, "\x1b\xff\xf1[Bk", "k"},
      // CR folding, every kind of line
      {"CR LF is one CR", false, false, "a\r\nb", "a\rb"},
      {"CR NUL is one CR", false, false, "a\r\0b"s, "a\rb"},
      {"bare LF stays", false, false, "a\nb\n\n", "a\nb\n\n"},
      {"only the byte right after the CR folds", false, false, "\r\r\n\r\n\n", "\r\r\r\n"},
      {"a second NUL stays", false, false, "\r\0\0"s, "\r\0"s},
      {"CR then a key", false, false, "\ra\n", "\ra\n"},
      {"CR LF with utf8", false, true, "\r\n\xc3\xa9\r\n", "\r\x82\r"},
      {"CR LF with telnet", true, false, "\r\n", "\r"},
  };
  // clang-format on
}

// Each call starts from a fresh LineState, so whatever survives from one read to the next is what
// LineDecode itself keeps in it. Every read is stamped 0 ms and LineKeyTimeout is not called, so
// an unfinished escape stays pending. That is why "a lone ESC waits" expects just "a".
std::string Decode(const DecodeCase& c, const std::vector<std::string>& reads) {
  LineState l;
  l.telnet = c.telnet;
  l.utf8 = c.utf8;
  for (const std::string& r : reads) LineDecode(l, r, 0);
  return l.in;
}

// Runs each input whole, then in two parts, then byte by byte, and wants the same keys each time.
// A decoder that needs to see a telnet command, a UTF-8 character or CR LF within one read fails
// in the second or third form.
TEST(LineDecode, Table) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c, {c.in}), c.want);
    // k runs up to and including the size, so the first and the last split hand over an empty
    // read, which must change nothing. An input of 4 bytes gives 5 splits.
    for (std::size_t k = 0; k <= c.in.size(); ++k) {
      EXPECT_EQ(Decode(c, {c.in.substr(0, k), c.in.substr(k)}), c.want) << "split at " << k;
    }
    std::vector<std::string> bytes;
    for (char b : c.in) bytes.emplace_back(1, b);
    EXPECT_EQ(Decode(c, bytes), c.want) << "byte by byte";
  }
}

// Follows one ESC that arrives at 1000 ms. LineKeyDeadline gives the milliseconds still to wait:
// the whole pause at first, 1 just before its end, and -1 once nothing is pending.
TEST(LineDecode, LoneEscIsTheEscKeyAfterThePause) {
  LineState l;
  LineDecode(l, "\x1b", 1000);
  EXPECT_EQ(LineKeyDeadline(l, 1000), kLineEscPauseMs);
  // One millisecond short of the pause the ESC must still be held back, since the rest of a cursor
  // key sequence could yet come.
  LineKeyTimeout(l, 1000 + kLineEscPauseMs - 1);
  EXPECT_EQ(l.in, "");
  EXPECT_EQ(LineKeyDeadline(l, 1000 + kLineEscPauseMs - 1), 1);
  LineKeyTimeout(l, 1000 + kLineEscPauseMs);
  EXPECT_EQ(l.in, "\x1b");
  EXPECT_EQ(LineKeyDeadline(l, 2000), -1);
  // The same bytes right after the ESC would have been swallowed as cursor up. The ESC has already
  // been handed on as a key, so they no longer belong to a sequence.
  LineDecode(l, "[A", 2000);
  EXPECT_EQ(l.in, "\x1b[A") << "after the pause what follows is keys";
}

// The subnegotiation is opened in one read, stuffed with 100000 bytes in the next and closed in a
// third. Neither the key buffer nor the UTF-8 remainder may grow meanwhile, and normal input must
// resume directly after the closing FF F0.
TEST(LineDecode, LongSubnegotiationHoldsNothing) {
  LineState l;
  l.telnet = true;
  LineDecode(l, "\xff\xfa\x18", 0);
  const std::string junk(100000, 'q');
  LineDecode(l, junk, 0);
  EXPECT_TRUE(l.in.empty());
  EXPECT_TRUE(l.utf8Pending.empty());
  LineDecode(l, "\xff\xf0ok", 0);
  EXPECT_EQ(l.in, "ok");
}

// ---------------------------------------------------------------- encoding

std::string Encode(bool telnet, bool utf8, const std::string& bytes) {
  // No endpoint is opened: LineQueue encodes into l.out, and the test reads the result there
  // without a flush.
  LineState l;
  l.telnet = telnet;
  l.utf8 = utf8;
  // The cast matters where char is signed: the byte C9 must reach LineQueue as 201, not as a
  // negative number.
  for (char b : bytes) LineQueue(l, static_cast<std::uint8_t>(b));
  return l.out;
}

// Code page 437 bytes become UTF-8 when utf8 is on, and FF is doubled only when it would really go
// out as FF. With telnet and utf8 together, FF turns into C2 A0, which holds no FF, so nothing is
// doubled.
TEST(LineEncode, Table) {
  struct Case {
    bool telnet, utf8;
    std::string in, want;
  };
  // clang-format off
  const Case cases[] = {
      {false, true, "\xc9", "\xe2\x95\x94"},
      {false, true, "\xcd", "\xe2\x95\x90"},
      {false, true, "\xfe", "\xe2\x96\xa0"},
      {false, true, "\x80\xe1", "\xc3\x87\xc3\x9f"},
      {false, true, "\xff", "\xc2\xa0"},
      {false, true, "\x1b[2J\xc9\xcd\xbb\r\n", "\x1b[2J\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n"},
      {true, false, "a\xff" "b", "a\xff\xff" "b"},
      {true, false, "\xfe\xfb", "\xfe\xfb"},
      {true, true, "\xff", "\xc2\xa0"},
      {false, false, "\xff\xc9", "\xff\xc9"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Encode(c.telnet, c.utf8, c.in), c.want);
}

// Covers 00 to 1F and 7F, then 20 to 7E. Code page 437 also has pictures for the control codes,
// but here they must stay controls, or CR, LF and ESC sequences would stop working for a UTF-8
// caller.
TEST(LineEncode, ControlsAndAsciiUnchangedWithUtf8) {
  std::string controls;
  for (int b = 0; b < 0x20; ++b) controls.push_back(static_cast<char>(b));
  controls.push_back('\x7f');
  EXPECT_EQ(Encode(false, true, controls), controls);
  std::string ascii;
  for (int b = 0x20; b < 0x7f; ++b) ascii.push_back(static_cast<char>(b));
  EXPECT_EQ(Encode(true, true, ascii), ascii);
}

// With both options off, even FF goes out once and nothing is translated, so all 256 values must
// come back unchanged.
TEST(LineEncode, PlainLineSendsEveryByteAsItIs) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Encode(false, false, all), all);
}

// ---------------------------------------------------------------- helpers

int CountFds() {
  // The count includes the entries "." and ".." and the descriptor opendir itself holds. They are
  // the same in every call, so only the difference between two counts means anything.
  DIR* d = opendir("/proc/self/fd");
  // Without /proc both counts of a test are -1 and compare equal, so the leak check then says
  // nothing.
  if (d == nullptr) return -1;
  int n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// Owns one descriptor and closes it when it goes out of scope. It cannot be copied, as two owners
// would close the same number twice. The helpers assign v directly, which does not close an
// earlier value, so they must be given an empty Fd.
struct Fd {
  int v = -1;
  Fd() = default;
  explicit Fd(int fd) : v(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  // Setting v to -1 makes a second Reset, or the destructor after a Reset, do nothing. Otherwise
  // it could close a number that has meanwhile been given to something else.
  void Reset() {
    if (v >= 0) close(v);
    v = -1;
  }
};

// Makes two connected Unix sockets. On failure a and b are left as they were.
bool SocketPair(Fd& a, Fd& b, int type = SOCK_STREAM) {
  int sv[2];
  if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, sv) != 0) return false;
  a.v = sv[0];
  b.v = sv[1];
  return true;
}

// r gets the reading end and w the writing end.
bool Pipe(Fd& r, Fd& w) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  r.v = p[0];
  w.v = p[1];
  return true;
}

// Only the master is held open. The slave is kept as a path, so that the line or the test opens it
// in the form under test.
struct Pty {
  Fd master;
  std::string slave;
};

// The slave cannot be opened before grantpt and unlockpt have succeeded, so both come before its
// name is handed out. If a step fails, the master stays in p and is closed with it.
bool OpenPty(Pty& p) {
  p.master.v = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p.master.v < 0 || grantpt(p.master.v) != 0 || unlockpt(p.master.v) != 0) return false;
  char name[64];
  if (ptsname_r(p.master.v, name, sizeof name) != 0) return false;
  p.slave = name;
  return true;
}

// On Linux, asking the master gives the modes of the slave's side. The tests can thus look at a
// line's settings before, during and after its life without holding the slave open.
termios ModesOf(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

// Reads until n bytes came, the other side closed, or ms passed.
std::string ReadFor(int fd, std::size_t n, int ms) {
  std::string got;
  const auto start = Clock::now();
  while (got.size() < n) {
    // The time left is worked out anew in each pass, so many small pieces cannot extend the wait
    // past ms as a whole. A poll interrupted by a signal simply goes round again.
    int left = ms - static_cast<int>(ElapsedMs(start));
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[65536];
    // Asks for no more than is still missing, so bytes past n stay in the kernel for the next
    // call. The slow reader in SlowCallerIsNoTimeout relies on this for its pieces of 8 KB.
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// True when the other side's end of file (or a reset) is seen within ms.
bool SeesEnd(int fd, int ms) {
  // Data found on the way is read and thrown away, because the end of file shows only behind it.
  const auto start = Clock::now();
  for (;;) {
    int left = ms - static_cast<int>(ElapsedMs(start));
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t r = read(fd, buf, sizeof buf);
    // Besides end of file, a real read error counts as the end, such as EIO from a pty master
    // whose slave is closed. An interrupted or empty read only means looking again.
    if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
}

// Waits until the line has a decoded byte, for at most ms.
bool WaitForKey(LineState& l, int ms) {
  // LineCharWaiting is asked before each wait, because a byte may already be decoded in memory,
  // where poll would not see it. The result of poll is ignored: input that yields no key, such as
  // a telnet command, wakes it too, and the loop then waits on.
  const auto start = Clock::now();
  while (!LineCharWaiting(l)) {
    int left = ms - static_cast<int>(ElapsedMs(start));
    if (left <= 0) return false;
    pollfd p{l.inFd, POLLIN, 0};
    poll(&p, 1, left);
  }
  return true;
}

// Write calls made by this thread so far.
long WriteCalls() {
  // Linux lists per-thread counters here as pairs of name and number; syscw counts the write
  // calls. The result is -1 where the file is missing, and the caller then leaves its check out.
  std::ifstream f("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (f >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

// Fills the kernel's buffer behind fd until it takes no more.
void Fill(int fd, bool socket) {
  const std::string block(65536, 'f');
  for (;;) {
    // MSG_DONTWAIT makes a socket refuse instead of block whatever its flags are. A pipe has no
    // such option, so its descriptor must already be non-blocking, or this write would hang once
    // the buffer is full.
    ssize_t n = socket ? send(fd, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                       : write(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
}

// Only queues the bytes; the tests call LineFlush themselves to see its result and timing.
void Queue(LineState& l, const std::string& bytes) {
  for (char b : bytes) LineQueue(l, static_cast<std::uint8_t>(b));
}

// Since 7 is odd, each run of 256 bytes holds every value once, and i / 256 shifts each run by
// one. Byte 0 is 0, byte 1 is 7, and byte 256 is (1792 + 1) & FF = 1. A lost, repeated or swapped
// block therefore shows in a comparison. The pattern repeats after 65536 bytes.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
  return s;
}

// Every test checks that it leaves no descriptor open and cannot hang.
struct LineTest : ::testing::Test {
  int fdsAtStart = 0;
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // as the door runs
    // A test that hangs is ended by SIGALRM after 60 seconds, which stops the whole program.
    // TearDown cancels the alarm.
    alarm(60);
    fdsAtStart = CountFds();
  }
  void TearDown() override {
    // TearDown runs after the test body has returned, so its local Fd, Pty and Rig objects are
    // already destroyed. What is still open here was left by the line or by a helper.
    EXPECT_EQ(CountFds(), fdsAtStart) << "a descriptor was left open";
    alarm(0);
  }
};
using LineOpenTest = LineTest;
using LineFlushTest = LineTest;
using LineCarrierTest = LineTest;
using LinePtyTest = LineTest;
using LineDtrTest = LineTest;
using LineInheritedTest = LineTest;

// A caller on the other side of a line, by way of a socket pair (fd:N),
// pipes on standard input and output (stdio), or a pty (device path).
// While the stdio form is in use, the test's own output would go to the
// pipe: such tests check after Finish.
enum class Via { kSocket, kPipes, kPty };

const char* ViaName(Via v) {
  switch (v) {
    case Via::kSocket: return "socket";
    case Via::kPipes: return "pipes";
    case Via::kPty: return "pty";
  }
  return "?";
}

// Holds the line together with the caller's side of it. The destructor goes through Finish, so the
// line is closed before the members close the descriptors it was opened on.
struct Rig {
  LineState l;
  Fd lineEnd;   // the socket handed over as fd:N
  Fd toLine;    // the caller writes here
  Fd fromLine;  // the caller reads here
  Pty pty;
  // Both stay -1 unless SwapStdio ran, which tells Finish whether there is anything to put back.
  int saved0 = -1, saved1 = -1;
  ~Rig() { Finish(); }
  // May be called early and again by the destructor. The line is closed first, while 0 and 1 are
  // still the endpoints it was opened on; only then does the test's own input and output return.
  // The other order would have the line close up on the wrong descriptors.
  void Finish() {
    LineClose(l);
    if (saved0 >= 0) {
      dup2(saved0, 0);
      dup2(saved1, 1);
      close(saved0);
      close(saved1);
      saved0 = saved1 = -1;
    }
  }
};

// Puts in and out on descriptors 0 and 1 (a negative one: closed), keeping
// the test's own to put back.
void SwapStdio(Rig& r, int in, int out) {
  // Text still buffered in stdout would otherwise be written later, into the descriptor that takes
  // the place of 1.
  std::fflush(stdout);
  // The copies get numbers from 3 up, so they cannot land on 0, 1 or 2 even if one of those is
  // free.
  r.saved0 = fcntl(0, F_DUPFD_CLOEXEC, 3);
  r.saved1 = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (in >= 0) {
    dup2(in, 0);
  } else {
    close(0);
  }
  if (out >= 0) {
    dup2(out, 1);
  } else {
    close(1);
  }
}

// Builds the endpoint and the caller's ends for one kind of line, then opens it with suffix added
// to its name. When it returns false after the pipes were swapped in, 0 and 1 are still replaced,
// and Finish has to run before anything is printed.
bool OpenRig(Rig& r, Via via, const std::string& suffix = "") {
  switch (via) {
    case Via::kSocket: {
      if (!SocketPair(r.lineEnd, r.toLine)) return false;
      // toLine and fromLine are two descriptors of the same socket, so the tests can treat all
      // kinds of line alike. The line sees a hang-up only when both are closed.
      r.fromLine.v = fcntl(r.toLine.v, F_DUPFD_CLOEXEC, 3);
      return LineOpen(r.l, "fd:" + std::to_string(r.lineEnd.v) + suffix);
    }
    case Via::kPipes: {
      // These two are closed on return, leaving 0 and 1 as the rig's only copies of the line's
      // ends. A spare copy held here would keep the pipes alive and hide the end of file or EPIPE
      // that the tests wait for.
      Fd inRead, outWrite;
      if (!Pipe(inRead, r.toLine) || !Pipe(r.fromLine, outWrite)) return false;
      SwapStdio(r, inRead.v, outWrite.v);
      return LineOpen(r.l, "stdio" + suffix);
    }
    case Via::kPty: {
      if (!OpenPty(r.pty)) return false;
      r.toLine.v = r.pty.master.v;
      // The master now belongs to toLine. Without this reset the rig would close the same number
      // twice.
      r.pty.master.v = -1;
      r.fromLine.v = fcntl(r.toLine.v, F_DUPFD_CLOEXEC, 3);
      return LineOpen(r.l, r.pty.slave + suffix);
    }
  }
  return false;
}

// OpenRig in a test: a line that does not open is a failure, reported once
// the test's own standard output is back.
bool RigOpened(Rig& r, Via via, const char* what) {
  if (OpenRig(r, via)) return true;
  r.Finish();
  ADD_FAILURE() << what << ": the line did not open";
  return false;
}

// ---------------------------------------------------------------- opening

// At its end the door stays on a pseudo-terminal for its other side to
// read the last bytes; a side that has hung up ends the stay at once, and
// other lines never wait.
TEST_F(LinePtyTest, LingerWaitsOnlyForAPtyWhoseOtherSideIsThere) {
  using Steady = std::chrono::steady_clock;
  // Returns how long LineLinger really stayed, in milliseconds.
  auto lingered = [](LineState& l, int ms) {
    const auto t0 = Steady::now();
    LineLinger(l, ms);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t0).count();
  };
  {
    Rig r;
    ASSERT_TRUE(RigOpened(r, Via::kPty, "pty"));
    EXPECT_GE(lingered(r.l, 400), 350) << "the other side is there: the door stays";
    // Both descriptors of the master have to go before the slave's side counts as hung up.
    r.toLine.Reset();
    r.fromLine.Reset();
    EXPECT_LT(lingered(r.l, 10000), 5000) << "the other side hung up: nothing to stay for";
  }
  {
    Rig r;
    ASSERT_TRUE(RigOpened(r, Via::kSocket, "socket"));
    EXPECT_LT(lingered(r.l, 10000), 5000) << "a socket is not a terminal";
  }
}

// Each endpoint must be refused, and the LineState must look like one that was never opened. The
// descriptor count in TearDown also catches a refusal that leaves something open.
TEST_F(LineOpenTest, UnusableEndpointsRefused) {
  Fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  // The port stays 0 from the initialisation, so the kernel picks a free one and parallel runs do
  // not collide.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener.v, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener.v, 1), 0);
  Fd unconnected(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  Fd dgramA, dgramB;
  ASSERT_TRUE(SocketPair(dgramA, dgramB, SOCK_DGRAM));
  const fixtures::ScratchDir scratch("line_test_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const std::string fileName = scratch / "file";
  Fd file(open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  ASSERT_GE(file.v, 0);
  Fd dir(open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Fd pipeRead, pipeWrite;
  ASSERT_TRUE(Pipe(pipeRead, pipeWrite));
  Fd sockA, sockB;
  ASSERT_TRUE(SocketPair(sockA, sockB));
  // A socket that would open by itself, so the cases built on it can be refused only because of
  // their suffix.
  const std::string good = "fd:" + std::to_string(sockA.v);
  int closedFd;  // the lowest free number, taken last
  {
    // Opened and closed again just to learn a number that is free. Opening anything else before
    // the loop could take that number and make the case test another descriptor.
    Fd gone(open("/dev/null", O_RDONLY | O_CLOEXEC));
    closedFd = gone.v;
  }

  const std::vector<std::pair<const char*, std::string>> cases = {
      {"listening socket", "fd:" + std::to_string(listener.v)},
      {"socket never connected", "fd:" + std::to_string(unconnected.v)},
      {"datagram socket", "fd:" + std::to_string(dgramA.v)},
      {"regular file", "fd:" + std::to_string(file.v)},
      {"directory", "fd:" + std::to_string(dir.v)},
      {"read end of a pipe (no way out)", "fd:" + std::to_string(pipeRead.v)},
      {"closed descriptor", "fd:" + std::to_string(closedFd)},
      {"no number", "fd:"},
      {"not a number", "fd:x1"},
      {"negative", "fd:-1"},
      {"too large", "fd:99999999999"},
      {"missing device", "/dev/lotrin-no-such-port"},
      {"regular file path", fileName},
      {"character device that is no terminal", "/dev/null"},
      {"unknown suffix", good + ",telnet,rlogin"},
      {"empty suffix", good + ","},
      {"misspelt suffix", good + ",utf-8"},
  };
  for (const auto& [name, endpoint] : cases) {
    SCOPED_TRACE(name);
    LineState l;
    EXPECT_FALSE(LineOpen(l, endpoint));
    EXPECT_EQ(l.kind, LineKind::kNone);
    EXPECT_FALSE(l.carrier);
    EXPECT_EQ(l.inFd, -1);
  }
}

// The door owns a telnet conversation: it offers to echo and to suppress
// go-ahead and asks for binary both ways, then answers what the client says
// once per change of state, so no pair of peers can loop.
TEST_F(LineOpenTest, TelnetNegotiation) {
  Fd a, b;
  ASSERT_TRUE(SocketPair(a, b));
  const std::string iac = "\xff";
  // Builds the three bytes FF, command, option. Adding a char appends exactly one byte, so option
  // 0 is kept, where a string literal would end at it.
  auto cmd = [&](char c, char opt) { return iac + c + opt; };
  const char kWill = '\xfb', kWont = '\xfc', kDo = '\xfd', kDont = '\xfe';
  const std::string offers =
      cmd(kWill, 1) + cmd(kWill, 3) + cmd(kWill, '\0') + cmd(kDo, 3) + cmd(kDo, '\0');
  struct Case {
    const char* name;
    std::string client;  // what the client sends after the offers
    std::string answer;  // what the door sends back
  };
  // Agreeing to or refusing an offer is itself the reply, so it gets no answer. A real change
  // does: after DO 1, the sequence DONT 1, DO 1 brings WONT 1 and then WILL 1. A request for
  // something the door does not do is refused whenever it comes, so the two DO 24 bring two WONT
  // 24.
  const Case cases[] = {
      {"a client that agrees to everything",
       cmd(kDo, 1) + cmd(kDo, 3) + cmd(kDo, '\0') + cmd(kWill, 3) + cmd(kWill, '\0'), ""},
      {"a client that refuses", cmd(kDont, 1) + cmd(kDont, 3) + cmd(kWont, '\0'), ""},
      {"a client that repeats its agreement", cmd(kDo, 1) + cmd(kDo, 1) + cmd(kDo, 1), ""},
      {"options the door does not do are refused once each",
       cmd(kDo, 24) + cmd(kWill, 24) + cmd(kWill, 1) + cmd(kDo, 24),
       cmd(kWont, 24) + cmd(kDont, 24) + cmd(kDont, 1) + cmd(kWont, 24)},
      {"switched off after agreeing, then on again", cmd(kDo, 1) + cmd(kDont, 1) + cmd(kDo, 1),
       cmd(kWont, 1) + cmd(kWill, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineState l;
    // The same socket is opened anew for each case, which works only because LineClose leaves the
    // handed-over descriptor open.
    ASSERT_TRUE(LineOpen(l, "fd:" + std::to_string(a.v) + ",telnet"));
    EXPECT_EQ(l.out, offers);
    // The offers wait in the queue as LineOpen left them. They are cleared so that the next
    // comparison sees the answers alone.
    l.out.clear();
    LineDecode(l, c.client, 0);
    EXPECT_EQ(l.out, c.answer);
    EXPECT_EQ(l.in, "") << "no negotiation reaches the keys";
    LineClose(l);
  }
  LineState plain;
  ASSERT_TRUE(LineOpen(plain, "fd:" + std::to_string(a.v)));
  EXPECT_EQ(plain.out, "") << "no telnet, no negotiation";
}

TEST_F(LineOpenTest, ConnectedSocketWithSuffixes) {
  Fd a, b;
  ASSERT_TRUE(SocketPair(a, b));
  const std::string n = std::to_string(a.v);
  struct Case {
    std::string endpoint;
    bool telnet, utf8;
  };
  // Prefix and suffixes are taken in either case, in any order and with blanks around them; both
  // "utf8" spellings here mean the same.
  const Case cases[] = {
      {"fd:" + n, false, false},
      {"FD:" + n + ",TELNET", true, false},
      {"fd:" + n + ",Utf8,telnet", true, true},
      {" fd:" + n + " , utf8 ", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    LineState l;
    ASSERT_TRUE(LineOpen(l, c.endpoint));
    EXPECT_EQ(l.kind, LineKind::kFd);
    EXPECT_TRUE(l.carrier);
    EXPECT_TRUE(l.isSocket);
    EXPECT_EQ(l.inFd, a.v);  // a socket is used as it is, with MSG_DONTWAIT
    EXPECT_EQ(l.outFd, a.v);
    EXPECT_EQ(l.telnet, c.telnet);
    EXPECT_EQ(l.utf8, c.utf8);
    LineClose(l);
    LineClose(l);  // twice is harmless
    EXPECT_EQ(l.kind, LineKind::kNone);
  }
}

TEST_F(LineOpenTest, StdioNeedsBothDescriptors) {
  // Results are carried out of the block and checked after it, because a failure printed while 1
  // is swapped would go into the descriptor under test.
  struct Outcome {
    bool opened = false;
    bool socket = false;
  };
  Fd sa, sb, pr, pw, qr, qw;
  ASSERT_TRUE(SocketPair(sa, sb));
  ASSERT_TRUE(Pipe(pr, pw));
  ASSERT_TRUE(Pipe(qr, qw));
  const fixtures::ScratchDir scratch("line_test_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const std::string fileName = scratch / "file";
  Fd file(open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
  struct Case {
    const char* name;
    int in, out;
    bool want, socket;
  };
  // Both directions must be usable by themselves: a good input does not make up for a bad output,
  // or the reverse. A value of -1 closes that descriptor for the case.
  const Case cases[] = {
      {"one socket on both", sa.v, sa.v, true, true},
      {"two pipes", pr.v, qw.v, true, false},
      {"output to a regular file", pr.v, file.v, false, false},
      {"input closed", -1, qw.v, false, false},
      {"output closed", pr.v, -1, false, false},
      {"input the wrong end of a pipe", pw.v, qw.v, false, false},
  };
  for (const Case& c : cases) {
    Outcome o;
    {
      // Used here only to save and restore standard input and output. The ends are put in place by
      // hand, so that bad pairs can be tried too.
      Rig r;
      SwapStdio(r, c.in, c.out);
      o.opened = LineOpen(r.l, "Stdio");
      o.socket = r.l.isSocket;
      r.Finish();
    }
    SCOPED_TRACE(c.name);
    EXPECT_EQ(o.opened, c.want);
    if (c.want) {
      EXPECT_EQ(o.socket, c.socket);
    }
  }
}

// ---------------------------------------------------------------- output

TEST_F(LineFlushTest, WholeQueueInOneWrite) {
  // Runs on all three kinds of line. Nobody reads until the flush is over, so it also shows that
  // the kernel takes a full queue at once.
  for (Via via : {Via::kSocket, Via::kPipes, Via::kPty}) {
    const std::string bytes = Pattern(kLineQueueSize);
    LineResult result;
    long writes = -1, idleWrites = -1;
    bool roomBefore = false, roomAfterFull = true;
    std::string got;
    {
      Rig r;
      if (!RigOpened(r, via, ViaName(via))) return;
      long before = WriteCalls();
      result = LineFlush(r.l);  // nothing queued: no call
      idleWrites = WriteCalls() - before;
      // Stops one byte short of the limit, where LineRoom must still say yes. The last byte then
      // has to turn it to no.
      Queue(r.l, bytes.substr(0, kLineQueueSize - 1));
      roomBefore = LineRoom(r.l);
      Queue(r.l, bytes.substr(kLineQueueSize - 1));
      roomAfterFull = LineRoom(r.l);
      before = WriteCalls();
      result = LineFlush(r.l);
      writes = WriteCalls() - before;
      got = ReadFor(r.fromLine.v, bytes.size(), 5000);
      r.Finish();
    }
    SCOPED_TRACE(ViaName(via));
    EXPECT_EQ(result, LineResult::kOk);
    EXPECT_TRUE(roomBefore);
    EXPECT_FALSE(roomAfterFull);
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes) << "bytes differ";
    // send() is not counted among the write calls; write() is.
    if (via != Via::kSocket && WriteCalls() >= 0) {
      // Checked only where write calls can be counted. A flush that sent the queue piece by piece
      // would show more than 1 here, and one that wrote an empty queue would show in idleWrites.
      EXPECT_EQ(writes, 1);
      EXPECT_EQ(idleWrites, 0);
    }
  }
}

TEST_F(LineFlushTest, TimesOutWhenTheCallerTakesNothing) {
  for (Via via : {Via::kSocket, Via::kPipes}) {
    LineResult result;
    long ms = 0;
    std::size_t left = 0;
    bool carrier = false;
    {
      Rig r;
      if (!RigOpened(r, via, ViaName(via))) return;
      // With the kernel's buffer full and nobody reading, not one of the ten bytes can go out, so
      // the flush has nothing to do but wait.
      Fill(r.l.outFd, r.l.isSocket);
      Queue(r.l, "0123456789");
      const auto start = Clock::now();
      result = LineFlush(r.l, 200);
      ms = ElapsedMs(start);
      left = r.l.out.size();
      carrier = r.l.carrier;
      r.Finish();
    }
    SCOPED_TRACE(ViaName(via));
    EXPECT_EQ(result, LineResult::kTimeout);
    EXPECT_GE(ms, 190);
    EXPECT_LT(ms, 4000) << "the 200 ms given, not the 5 s write time-out (room for a busy machine)";
    // A time-out leaves the queue and the carrier alone, unlike a hang-up, which clears both.
    EXPECT_EQ(left, 10u);  // kept: the caller decides
    EXPECT_TRUE(carrier);
  }
}

TEST_F(LineFlushTest, SlowCallerIsNoTimeout) {
  // The caller takes 8 KB every 50 ms: the whole flush lasts longer than the
  // time-out, but no gap between two bytes handed on does.
  Rig r;
  ASSERT_TRUE(OpenRig(r, Via::kSocket));
  int small = 16384;
  // A small send buffer keeps the kernel from taking all 96 KB at once, which would end the flush
  // before the reader's pace had any effect.
  ASSERT_EQ(setsockopt(r.l.outFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  const std::string bytes = Pattern(96 * 1024);
  Queue(r.l, bytes);
  std::string got;
  // got belongs to the reader until join, and the main thread looks at it only afterwards. No
  // ASSERT may stand between here and the join: it would return early, and destroying a thread
  // that was not joined ends the program.
  std::thread reader([&] {
    const auto start = Clock::now();
    // 96 KB in pieces of 8 KB is 12 pieces with a 50 ms pause after each, so the transfer takes
    // around 600 ms. The limit of 10 s makes the thread end even if the flush gives up.
    while (got.size() < bytes.size() && ElapsedMs(start) < 10000) {
      std::string part =
          ReadFor(r.fromLine.v, std::min<std::size_t>(8192, bytes.size() - got.size()), 2000);
      if (part.empty()) break;
      got += part;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const auto start = Clock::now();
  // 300 ms lies well above the 50 ms pauses and below the length of the whole transfer. A time-out
  // counted from the start of the flush, and not from the last progress, would fail here.
  const LineResult result = LineFlush(r.l, 300);
  const long ms = ElapsedMs(start);
  reader.join();
  EXPECT_EQ(result, LineResult::kOk);
  EXPECT_GT(ms, 300) << "the caller was not slow enough to show anything";
  EXPECT_TRUE(got == bytes);
}

// In the first group the write itself meets a closed line. In the cases with a full buffer nothing
// can be written, so the hang-up has to be noticed on the input side during the wait.
TEST_F(LineFlushTest, HangupEndsTheFlush) {
  struct Case {
    const char* name;
    Via via;
    bool fill;       // the buffer is full first, so the flush has to wait
    bool closeTo;    // the caller's sending side goes
    bool closeFrom;  // the caller's receiving side goes
    int shutWr;      // the caller shuts its sending side only (socket)
  };
  const Case cases[] = {
      {"socket peer closed", Via::kSocket, false, true, true, 0},
      {"pipe reader gone", Via::kPipes, false, false, true, 0},
      {"socket peer stops sending while we wait", Via::kSocket, true, false, false, 1},
      {"input pipe closed while we wait", Via::kPipes, true, true, false, 0},
      {"pty master closed", Via::kPty, false, true, true, 0},
  };
  for (const Case& c : cases) {
    LineResult result;
    long ms = 0;
    bool carrier = true, emptied = false;
    {
      Rig r;
      if (!RigOpened(r, c.via, c.name)) return;
      // The buffer is filled while the caller is still there; after a hang-up the kernel would
      // refuse the bytes and leave nothing to wait for.
      if (c.fill) Fill(r.l.outFd, r.l.isSocket);
      if (c.shutWr) shutdown(r.toLine.v, SHUT_WR);
      if (c.closeTo) r.toLine.Reset();
      if (c.closeFrom) r.fromLine.Reset();
      Queue(r.l, "bye");
      const auto start = Clock::now();
      result = LineFlush(r.l, 5000);
      ms = ElapsedMs(start);
      carrier = r.l.carrier;
      // After a hang-up there is nobody left to send to, so the queue must be empty, not kept as
      // after a time-out.
      emptied = r.l.out.empty();
      r.Finish();
    }
    SCOPED_TRACE(c.name);
    EXPECT_EQ(result, LineResult::kHangup);
    EXPECT_LT(ms, 4000) << "seen at once, not after the 5 s given (room for a busy machine)";
    EXPECT_FALSE(carrier);
    EXPECT_TRUE(emptied);
  }
}

// ---------------------------------------------------------------- input and carrier

TEST_F(LineCarrierTest, GoneWhenTheCallerGoes) {
  struct Case {
    const char* name;
    Via via;
    bool closeTo, closeFrom;
  };
  // On pipes the loss of either one is enough, although the other still works.
  const Case cases[] = {
      {"socket peer closed", Via::kSocket, true, true},
      {"input pipe closed", Via::kPipes, true, false},
      {"output pipe reader gone", Via::kPipes, false, true},
      {"pty master closed", Via::kPty, true, true},
  };
  for (const Case& c : cases) {
    bool before = false, after = true, afterAgain = true;
    {
      Rig r;
      if (!RigOpened(r, c.via, c.name)) return;
      before = LineCarrier(r.l);
      if (c.closeTo) r.toLine.Reset();
      if (c.closeFrom) r.fromLine.Reset();
      r.l.nextCarrierCheckMs = 0;  // look again now, not after the 50 ms
      after = LineCarrier(r.l);
      // Cleared again so that the second answer is also a fresh look, which must not bring the
      // carrier back.
      r.l.nextCarrierCheckMs = 0;
      afterAgain = LineCarrier(r.l);
      r.Finish();
    }
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    EXPECT_FALSE(afterAgain);
  }
}

TEST_F(LineCarrierTest, AskedAtMostEvery50Ms) {
  Rig r;
  ASSERT_TRUE(OpenRig(r, Via::kSocket));
  // Taken before the first question, so the time measured at the end includes the whole interval
  // from the line's first look.
  const auto start = Clock::now();
  ASSERT_TRUE(LineCarrier(r.l));
  r.toLine.Reset();
  r.fromLine.Reset();
  const bool cached = LineCarrier(r.l);
  // The old answer is expected only if the machine was quick enough. After a delay near 50 ms, a
  // fresh look that finds the caller gone would be right as well.
  if (ElapsedMs(start) < 40) {
    EXPECT_TRUE(cached) << "asked the kernel again at once";
  }
  while (LineCarrier(r.l) && ElapsedMs(start) < 2000) {
    // With no descriptors, poll is just a sleep of 5 ms.
    poll(nullptr, 0, 5);
  }
  const long ms = ElapsedMs(start);
  EXPECT_FALSE(LineCarrier(r.l));
  EXPECT_GE(ms, 45);
  EXPECT_LT(ms, 1000);
}

TEST_F(LineCarrierTest, LastKeysReadBeforeTheEnd) {
  Rig r;
  ASSERT_TRUE(OpenRig(r, Via::kSocket, ",telnet"));
  // Seven bytes: a telnet command of three, h, i, CR and LF. The command is dropped and CR LF
  // becomes one CR, which leaves the three keys "hi\r".
  ASSERT_EQ(write(r.toLine.v, "\xff\xfb\x01hi\r\n", 7), 7);
  shutdown(r.toLine.v, SHUT_WR);
  // The caller has stopped sending, but unread bytes lie before the end of file. Reporting the
  // carrier as lost now would throw away the last keys typed.
  EXPECT_TRUE(LineCarrier(r.l)) << "keys still wait";
  ASSERT_TRUE(WaitForKey(r.l, 2000));
  std::string keys;
  while (LineCharWaiting(r.l)) keys.push_back(static_cast<char>(LineReceive(r.l)));
  EXPECT_EQ(keys, "hi\r");
  // With no key there, LineReceive returns 0 at once. A NUL byte looks the same, so
  // LineCharWaiting is the way to tell them apart.
  EXPECT_EQ(LineReceive(r.l), 0);
  EXPECT_FALSE(LineCharWaiting(r.l));  // the end of file now
  EXPECT_FALSE(r.l.carrier);
  EXPECT_FALSE(LineCarrier(r.l));
}

TEST_F(LineCarrierTest, EndOfFileOnEveryKindOfLine) {
  for (Via via : {Via::kSocket, Via::kPipes, Via::kPty}) {
    std::string keys;
    bool carrier = true;
    {
      Rig r;
      if (!RigOpened(r, via, ViaName(via))) return;
      // The keys are taken before the caller leaves, so the loop further down finds nothing but
      // the end of file.
      if (write(r.toLine.v, "ab\r", 3) == 3 && WaitForKey(r.l, 2000)) {
        while (keys.size() < 3 && WaitForKey(r.l, 2000))
          keys.push_back(static_cast<char>(LineReceive(r.l)));
      }
      r.toLine.Reset();
      r.fromLine.Reset();
      const auto start = Clock::now();
      while (r.l.carrier && ElapsedMs(start) < 2000) {
        pollfd p{r.l.inFd, POLLIN, 0};
        poll(&p, 1, 100);
        // Called for its effect: looking for a byte is what makes the line read, meet the end of
        // file and drop the carrier.
        LineCharWaiting(r.l);
      }
      carrier = r.l.carrier;
      r.Finish();
    }
    SCOPED_TRACE(ViaName(via));
    EXPECT_EQ(keys, "ab\r");
    EXPECT_FALSE(carrier);
  }
}

// ---------------------------------------------------------------- terminals

// A pty slave as the door is given it: by its path, as a serial port, or
// as a descriptor the BBS opened (fd:N).
struct PtyForm {
  const char* name;
  // True: the test opens the slave and hands over its number. False: the line opens the path
  // itself.
  bool asFd;
  // The kind LineOpen is expected to report for this form.
  LineKind kind;
};

struct LinePtyFormTest : LineTest, ::testing::WithParamInterface<PtyForm> {
  // Opens the line on the slave of p in this form; slave keeps the
  // descriptor of the fd:N form.
  bool OpenLineOn(const Pty& p, Fd& slave, LineState& l) {
    // In the fd:N form slave owns the descriptor and has to outlive the line, so the tests declare
    // it before the LineState.
    if (!GetParam().asFd) return LineOpen(l, p.slave);
    slave.v = open(p.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return LineOpen(l, "fd:" + std::to_string(slave.v));
  }
};

TEST_P(LinePtyFormTest, RawWhileOpenRestoredAtClose) {
  Pty p;
  ASSERT_TRUE(OpenPty(p));
  Fd slave;
  const termios before = ModesOf(p.master.v);
  // Makes sure the pty starts out cooked. If it were raw already, neither the change nor the
  // restoration would be shown.
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(before.c_lflag & ECHO);
  LineState l;
  ASSERT_TRUE(OpenLineOn(p, slave, l));
  EXPECT_EQ(l.kind, GetParam().kind);
  EXPECT_TRUE(l.isTty);
  EXPECT_FALSE(l.hasModemLines);
  const termios raw = ModesOf(p.master.v);
  // No line buffering, no echo, and no signal or editing keys: a Ctrl-C from the caller must
  // arrive as a byte and not interrupt the door.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // A read is satisfied by a single byte and has no timer of its own.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&before));
  // By path the line is treated as a serial port, so it also has to ignore the modem's carrier
  // line and enable the receiver. These two flags are not asked of a handed-over descriptor.
  if (!GetParam().asFd) {
    EXPECT_TRUE(raw.c_cflag & CLOCAL);
    EXPECT_TRUE(raw.c_cflag & CREAD);
  }

  // Raw both ways: LF is not turned into CR LF, CR is not turned into LF.
  Queue(l, "a\nb\x1b[0m");
  EXPECT_EQ(LineFlush(l), LineResult::kOk);
  // Seven bytes went in and seven must come out. With output processing left on, the LF would grow
  // into CR LF and make eight.
  EXPECT_EQ(ReadFor(p.master.v, 7, 2000), "a\nb\x1b[0m");
  ASSERT_EQ(write(p.master.v, "x\r\ny", 4), 4);
  std::string keys;
  while (keys.size() < 3 && WaitForKey(l, 2000)) keys.push_back(static_cast<char>(LineReceive(l)));
  EXPECT_EQ(keys, "x\ry");

  LineClose(l);
  const termios after = ModesOf(p.master.v);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

// DTR down on a terminal without modem lines is output speed 0; DTR up
// gives the speed back. Through a descriptor the line is no serial port,
// so the caller counts as gone.
TEST_P(LinePtyFormTest, WithoutModemLinesDtrIsSpeedZero) {
  Pty p;
  ASSERT_TRUE(OpenPty(p));
  Fd slave;
  const termios before = ModesOf(p.master.v);
  const speed_t speed = cfgetospeed(&before);
  // The restored speed proves something only if it was not zero to begin with.
  ASSERT_NE(speed, static_cast<speed_t>(B0));
  LineState l;
  ASSERT_TRUE(OpenLineOn(p, slave, l));
  LineDtr(l, false);
  termios t = ModesOf(p.master.v);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B0));
  LineDtr(l, true);
  t = ModesOf(p.master.v);
  EXPECT_EQ(cfgetospeed(&t), speed);
  // Raising DTR again gives the speed back, but the caller stays gone on a handed-over descriptor.
  if (GetParam().asFd) {
    EXPECT_FALSE(LineCarrier(l));
  }
  // Closing must leave the original speed as well, not the zero that DTR low had set.
  LineClose(l);
  t = ModesOf(p.master.v);
  EXPECT_EQ(cfgetospeed(&t), speed);
}

// Each test of the suite runs once per form. The last argument names the runs after the form, so
// those names must be unique and valid as parts of a test name.
INSTANTIATE_TEST_SUITE_P(Pty, LinePtyFormTest,
                         ::testing::Values(PtyForm{"DevicePath", false, LineKind::kSerial},
                                           PtyForm{"FdOnTheSlave", true, LineKind::kFd}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LinePtyTest, FlowControlOnTheDevice) {
  Pty p;
  ASSERT_TRUE(OpenPty(p));
  const tcflag_t before = ModesOf(p.master.v).c_cflag & CRTSCTS;
  ASSERT_EQ(before, 0u);
  LineState l;
  // The line has no descriptor yet, so the wish is kept in the LineState and LineOpen applies it.
  LineFlowControl(l, true);  // asked before the line is open
  ASSERT_TRUE(LineOpen(l, p.slave));
  EXPECT_TRUE(l.flowControl);
  EXPECT_NE(ModesOf(p.master.v).c_cflag & CRTSCTS, 0u);
  LineFlowControl(l, false);
  EXPECT_EQ(ModesOf(p.master.v).c_cflag & CRTSCTS, 0u);
  LineFlowControl(l, true);
  EXPECT_NE(ModesOf(p.master.v).c_cflag & CRTSCTS, 0u);
  // Hardware flow control was off before the line opened, so closing has to switch it off again
  // although it was on last.
  LineClose(l);
  EXPECT_EQ(ModesOf(p.master.v).c_cflag & CRTSCTS, 0u);

  // On a line that is no serial device nothing changes.
  Pty q;
  ASSERT_TRUE(OpenPty(q));
  Fd slave(open(q.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(LineOpen(l, "fd:" + std::to_string(slave.v)));
  LineFlowControl(l, true);
  EXPECT_EQ(ModesOf(q.master.v).c_cflag & CRTSCTS, 0u);
  LineClose(l);
}

// ---------------------------------------------------------------- DTR

TEST_F(LineDtrTest, SocketShutDownBothWays) {
  Rig r;
  ASSERT_TRUE(OpenRig(r, Via::kSocket));
  LineDtr(r.l, false);
  // The caller sees the end while the rig still holds the socket it handed over, and the rig
  // closes that one itself later.
  EXPECT_TRUE(SeesEnd(r.fromLine.v, 2000));
  EXPECT_FALSE(LineCarrier(r.l));
  LineDtr(r.l, true);  // nothing to raise again
  EXPECT_FALSE(LineCarrier(r.l));
}

TEST_F(LineDtrTest, StdioPipesClosedAndReplaced) {
  bool sawEnd = false, inputGone = false, zeroNull = false, oneNull = false, carrier = true;
  {
    Rig r;
    const bool opened = OpenRig(r, Via::kPipes);
    if (opened) {
      LineDtr(r.l, false);
      carrier = LineCarrier(r.l);
      // A pipe reports its end only when the last writing descriptor is closed, so one forgotten
      // copy on the line's side makes this fail.
      sawEnd = SeesEnd(r.fromLine.v, 2000);
      // The mirror check for input: writing fails with EPIPE only once no reader is left. SIGPIPE
      // is ignored in SetUp; otherwise this write would end the program.
      inputGone = write(r.toLine.v, "x", 1) < 0 && errno == EPIPE;
      struct stat null {
      }, s0{}, s1{};
      stat("/dev/null", &null);
      // Looked at before Finish, which puts the test's own descriptors back. The device number is
      // compared with that of /dev/null, so any other character device does not pass. An occupied
      // 0 and 1 also keep a later open from being given those numbers.
      zeroNull = fstat(0, &s0) == 0 && S_ISCHR(s0.st_mode) && s0.st_rdev == null.st_rdev;
      oneNull = fstat(1, &s1) == 0 && S_ISCHR(s1.st_mode) && s1.st_rdev == null.st_rdev;
    }
    r.Finish();
    ASSERT_TRUE(opened);
  }
  EXPECT_TRUE(sawEnd) << "the caller's side still open";
  EXPECT_TRUE(inputGone) << "someone still reads the caller's input";
  EXPECT_TRUE(zeroNull);
  EXPECT_TRUE(oneNull);
  EXPECT_FALSE(carrier);
}

TEST_F(LineDtrTest, HangupFileMadeAtDtrLow) {
  const fixtures::ScratchDir scratch("line_node_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const std::string made = scratch / "hangup.now";
  Rig r;
  ASSERT_TRUE(OpenRig(r, Via::kSocket));
  // Set after the line is open, as LineDtr reads it only when the signal drops. The file must
  // appear then, not before, and be empty.
  r.l.hangupFile = made;
  struct stat st {};
  EXPECT_NE(stat(made.c_str(), &st), 0) << "made before the hang-up";
  LineDtr(r.l, false);
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

// A link in the request file's place is left as it is: what it names is
// neither made nor emptied.
TEST_F(LineDtrTest, HangupFileNeverThroughALink) {
  const fixtures::ScratchDir scratch("line_node_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const std::string dir = scratch.Path();
  const std::string notes = dir + "/notes";
  {
    const int fd = open(notes.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "my notes\n", 9), 9);
    ASSERT_EQ(close(fd), 0);
  }
  // The first target exists, so following the link could empty it. The second does not, so
  // following the link could create it.
  for (const std::string& target : {notes, dir + "/gone"}) {
    SCOPED_TRACE(target);
    const std::string made = dir + "/hangup.now";
    ASSERT_EQ(symlink(target.c_str(), made.c_str()), 0);
    Rig r;
    ASSERT_TRUE(OpenRig(r, Via::kSocket));
    r.l.hangupFile = made;
    LineDtr(r.l, false);
    struct stat st {};
    // lstat looks at the link itself, while stat would follow it and could not tell whether it had
    // been replaced.
    ASSERT_EQ(lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(notes.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 9) << "the file it names kept its bytes";
    EXPECT_NE(lstat((dir + "/gone").c_str(), &st), 0) << "nothing made where it points";
    // Removed so that symlink in the second pass does not fail because the name is taken.
    unlink(made.c_str());
  }
}

// ---------------------------------------------------------------- the BBS's descriptors

TEST_F(LineInheritedTest, LeftAsFoundAfterClose) {
  const fixtures::ScratchDir scratch("line_fifo_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const std::string fifo = scratch / "caller";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // fd:N on a pty slave and on a FIFO: a description of our own, so the
  // BBS's stays blocking throughout.
  for (bool onPty : {true, false}) {
    SCOPED_TRACE(onPty ? "pty slave" : "FIFO");
    Pty p;
    Fd fd;
    if (onPty) {
      ASSERT_TRUE(OpenPty(p));
      fd.v = open(p.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
      // Opened for both directions, the FIFO does not wait for a second party on Linux, and what
      // the line writes comes back to it as input.
      fd.v = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    }
    ASSERT_GE(fd.v, 0);
    const int flags = fcntl(fd.v, F_GETFL);
    ASSERT_EQ(flags & O_NONBLOCK, 0);
    LineState l;
    ASSERT_TRUE(LineOpen(l, "fd:" + std::to_string(fd.v)));
    EXPECT_TRUE(l.ownIn);
    // O_NONBLOCK belongs to the open file description, which a dup shares. Only a description
    // opened anew lets the line be non-blocking while the BBS's descriptor keeps its flags, so the
    // numbers must differ.
    EXPECT_NE(l.inFd, fd.v);
    EXPECT_EQ(fcntl(fd.v, F_GETFL), flags);
    // On a blocking descriptor without input this call would hang until the alarm.
    EXPECT_FALSE(LineCharWaiting(l));  // no key: does not wait
    Queue(l, "ping");
    EXPECT_EQ(LineFlush(l), LineResult::kOk);
    if (onPty) {
      EXPECT_EQ(ReadFor(p.master.v, 4, 2000), "ping");
    } else {
      EXPECT_TRUE(WaitForKey(l, 2000));  // a FIFO read and written both ways
      EXPECT_EQ(l.in, "ping");
    }
    LineClose(l);
    EXPECT_EQ(fcntl(fd.v, F_GETFL), flags);
  }
  unlink(fifo.c_str());

  // Standard input a socket, output a pipe: the socket cannot be opened
  // again, so its own description is made non-blocking for the run and
  // given its flags back at the end.
  Fd sa, sb, pr, pw;
  ASSERT_TRUE(SocketPair(sa, sb));
  ASSERT_TRUE(Pipe(pr, pw));
  const int sockFlags = fcntl(sa.v, F_GETFL);
  const int pipeFlags = fcntl(pw.v, F_GETFL);
  bool opened = false, waiting = true, nonBlockingDuring = false;
  int sockAfter = -1, pipeAfter = -1;
  LineResult flushed = LineResult::kHangup;
  {
    Rig r;
    // After the swap, 0 and sa.v share one description, so the flags the line sets through 0 can
    // be seen on sa.v, both during the run and after it.
    SwapStdio(r, sa.v, pw.v);
    opened = LineOpen(r.l, "stdio");
    nonBlockingDuring = (fcntl(0, F_GETFL) & O_NONBLOCK) != 0;
    waiting = LineCharWaiting(r.l);
    Queue(r.l, "ok");
    flushed = LineFlush(r.l);
    r.Finish();
    // Read after Finish through the test's own descriptors, since 0 and 1 no longer lead to the
    // socket and the pipe.
    sockAfter = fcntl(sa.v, F_GETFL);
    pipeAfter = fcntl(pw.v, F_GETFL);
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(nonBlockingDuring);
  EXPECT_FALSE(waiting);
  EXPECT_EQ(flushed, LineResult::kOk);
  // The bytes outlive the line: they stay in the pipe until read, even after the line's side is
  // closed.
  EXPECT_EQ(ReadFor(pr.v, 2, 2000), "ok");
  EXPECT_EQ(sockAfter, sockFlags);
  EXPECT_EQ(pipeAfter, pipeFlags);
}

}  // namespace
}  // namespace lotrin::plat

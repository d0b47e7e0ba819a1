// Tests of the end-to-end harness itself, run against /bin/sh scripts in
// place of the door.
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codepage.h"
#include "common/cp437.h"
#include "harness.h"
#include "scratch_dir.h"
#include "vterm_feed.h"

namespace lotrin::e2e {
namespace {

// A scratch node that is removed at the end of each test.
class HarnessTest : public ::testing::Test {
 protected:
  void SetUp() override { node = MakeNode(); }
  void TearDown() override {
    CloseDoor(door);
    RemoveNode(node);
  }
  // Runs a shell script on the pty with the given clock.
  void Run(const std::string& script, const Clock& clock = {}, EnvList env = {}) {
    CloseDoor(door);
    door = StartDoor(node, {"-c", script}, clock, std::move(env), "/bin/sh");
    ASSERT_NE(door, nullptr);
  }
  NodeDir node;
  Door* door = nullptr;
};

long long MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               t0)
      .count();
}

// ---------------------------------------------------------------------------
// Screen read-back

TEST_F(HarnessTest, TextLandsWhereTheCursorFormsPutIt) {
  // The door's form ESC [ row ; col ; H, then UTF-8 box characters
  // (U+2500 = e2 94 80, U+2550 = e2 95 90) and a Latin-1 letter (U+00E9).
  Run("printf '\\033[2J\\033[5;16;HHello\\033[10;3H\\342\\224\\200\\342\\225\\220x\\303\\251'");
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  EXPECT_EQ(Row(door, 5), std::string(15, ' ') + "Hello" + std::string(60, ' '));
  EXPECT_EQ(CellAt(door, 5, 15).ch, U' ');
  EXPECT_EQ(CellAt(door, 5, 16).ch, U'H');
  EXPECT_EQ(CellAt(door, 5, 20).ch, U'o');
  EXPECT_EQ(CellAt(door, 10, 3).ch, U'\u2500');
  EXPECT_EQ(CellAt(door, 10, 4).ch, U'\u2550');
  EXPECT_EQ(CellAt(door, 10, 6).ch, U'\u00e9');
  EXPECT_EQ(Row(door, 10).substr(0, 11), "  \xe2\x94\x80\xe2\x95\x90x\xc3\xa9");
  EXPECT_EQ(Cursor(door), std::make_pair(10, 7));
  EXPECT_TRUE(WaitText(door, "Hello", 0));
  EXPECT_TRUE(WaitRow(door, 5, "Hello", 0));
  EXPECT_FALSE(WaitRow(door, 4, "Hello", 0));
  std::string screen = Screen(door);
  EXPECT_NE(screen.find("\n               Hello\n"), std::string::npos) << screen;
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 24);
}

TEST_F(HarnessTest, WaitTextSeesTextThatArrivesLaterAndGivesUpAtTheDeadline) {
  // The second word is printed only after the test sends a line.
  Run("printf 'first\\r\\n'; read x; printf 'second'; read y");
  ASSERT_TRUE(WaitText(door, "first", 5000)) << Dump(door);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitText(door, "second", 200));
  EXPECT_GE(MsSince(t0), 190);
  ASSERT_TRUE(Send(door, "go\r"));
  EXPECT_TRUE(WaitText(door, "second", 5000)) << Dump(door);
  // The pty echoes in cooked mode: the line typed shows on row 2.
  EXPECT_EQ(Row(door, 2).substr(0, 2), "go");
}

struct ColourCase {
  const char* sgr;  // parameters of ESC [ ... m before the letter
  int fg, bg;
  bool bold, blink;
};

TEST_F(HarnessTest, ColoursReadBackAsPaletteIndexes) {
  // libvterm keeps bold apart from the colour: 1;33 is fg 3 + bold, only 93
  // gives index 11. After 0 both colours are the default (-1).
  const ColourCase cases[] = {
      {"1;33;44", 3, 4, true, false},        {"0", -1, -1, false, false},
      {"37;40", 7, 0, false, false},         {"0;93;5", 11, -1, false, true},
      {"0;31;47", 1, 7, false, false},       {"0;1;5;36;41", 6, 1, true, true},
      {"0;38;5;200", 200, -1, false, false},
  };
  std::string script = "printf '";
  for (const auto& c : cases) script += std::string("\\033[") + c.sgr + "mA";
  script += "\\033[0m'";
  Run(script);
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  int col = 1;
  for (const auto& c : cases) {
    CellInfo cell = CellAt(door, 1, col++);
    EXPECT_EQ(cell.ch, U'A') << c.sgr;
    EXPECT_EQ(cell.fg, c.fg) << c.sgr;
    EXPECT_EQ(cell.bg, c.bg) << c.sgr;
    EXPECT_EQ(cell.bold, c.bold) << c.sgr;
    EXPECT_EQ(cell.blink, c.blink) << c.sgr;
  }
  // A cell never written: blank, default colours.
  CellInfo empty = CellAt(door, 20, 40);
  EXPECT_EQ(empty.ch, U' ');
  EXPECT_EQ(empty.fg, -1);
  EXPECT_EQ(empty.bg, -1);
}

TEST_F(HarnessTest, TerminalAnswersCursorPositionQueries) {
  // The script reads the terminal's reply to ESC[6n into a file.
  Run("stty raw -echo; printf '\\033[3;7H\\033[6n'; head -c 6 > reply.bin; stty sane");
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  EXPECT_EQ(ReadFile(node.nodeDir + "reply.bin"), "\x1b[3;7R");
}

// ---------------------------------------------------------------------------
// Environment of the run

TEST_F(HarnessTest, RunsInTheNodeDirectoryWithTheMinimalEnvironment) {
  setenv("LOTRIN_E2E_LEAK_CHECK", "leaked", 1);
  Run("stty size; printf '%s|%s|%s|%s|%s|' \"$TERM\" \"$TZ\" \"${LANG-unset}\" "
      "\"${LOTRIN_E2E_LEAK_CHECK-unset}\" \"$EXTRA\"; "
      "[ \"$HOME\" = \"$(dirname \"$PWD\")\" ] && printf home-ok; printf '\\r\\n'; "
      "echo hi > here.txt",
      {}, {{"LANG", ""}, {"EXTRA", "x y"}});
  unsetenv("LOTRIN_E2E_LEAK_CHECK");
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  EXPECT_EQ(Row(door, 1).substr(0, 5), "25 80") << Dump(door);
  EXPECT_TRUE(WaitRow(door, 2, "xterm-256color|UTC|unset|unset|x y|home-ok", 0)) << Dump(door);
  EXPECT_EQ(ReadFile(node.nodeDir + "here.txt"), "hi\n");
}

TEST_F(HarnessTest, ASanOptionsAreSetUnlessTheTestOverridesThem) {
  Run("printf '[%s]' \"$ASAN_OPTIONS\"");
  ASSERT_EQ(WaitExit(door, 5000), 0);
  EXPECT_TRUE(WaitText(door, "[verify_asan_link_order=0:detect_leaks=0]", 0)) << Dump(door);
  Run("printf '[%s]' \"$ASAN_OPTIONS\"", {}, {{"ASAN_OPTIONS", "halt_on_error=1"}});
  ASSERT_EQ(WaitExit(door, 5000), 0);
  EXPECT_TRUE(WaitText(door, "[halt_on_error=1]", 0)) << Dump(door);
}

// ---------------------------------------------------------------------------
// Clock

TEST_F(HarnessTest, FrozenClockIsSeenByTheChildInItsTimeZone) {
  ASSERT_FALSE(FakeTimeLibrary().empty());
  // 2026-12-20 10:17:05 UTC is 1797761825 seconds after the epoch.
  Run("date '+%F %T %Z'; sleep 0.2; date '+%T %s'");
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  EXPECT_TRUE(WaitRow(door, 1, "2026-12-20 10:17:05 UTC", 0)) << Dump(door);
  EXPECT_TRUE(WaitRow(door, 2, "10:17:05 1797761825", 0)) << Dump(door);
  // The start time is local time of the run's zone: in Berlin (UTC+1 in
  // December) the same text is an hour earlier on the epoch scale.
  Run("date '+%T %z %s'", {}, {{"TZ", "Europe/Berlin"}});
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  EXPECT_TRUE(WaitRow(door, 1, "10:17:05 +0100 1797758225", 0)) << Dump(door);
}

TEST_F(HarnessTest, RunningClockIsSpedUp) {
  Clock fast;
  fast.frozen = false;
  fast.speed = 600;
  EXPECT_EQ(FakeTimeSpec(fast), "@2026-12-20 10:17:05 x600");
  // A minute of the door's time is a tenth of a second; unscaled, the sleep
  // would run into the deadline (half a minute leaves room for a busy machine).
  Run("sleep 60; date '+%F %H:%M'", fast);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitExit(door, 30000), 0) << Dump(door);
  EXPECT_LT(MsSince(t0), 30000);
  // Each process starts its own clock at the start time.
  EXPECT_TRUE(WaitRow(door, 1, "2026-12-20 10:17", 0)) << Dump(door);
}

TEST_F(HarnessTest, TimestampFileMovesTheClockDuringTheRun) {
  Clock clock;
  clock.start = "2026-12-20 23:59:58";
  clock.timestampFile = node.root + "/clock.txt";
  Run("date '+%F %T'; read x; date '+%F %T'", clock);
  ASSERT_TRUE(WaitRow(door, 1, "2026-12-20 23:59:58", 5000)) << Dump(door);
  EXPECT_EQ(ReadFile(clock.timestampFile), "2026-12-20 23:59:58\n");
  WriteFile(clock.timestampFile, "2026-12-21 00:00:03\n");
  ASSERT_TRUE(Send(door, "\r"));
  ASSERT_EQ(WaitExit(door, 5000), 0) << Dump(door);
  EXPECT_TRUE(WaitRow(door, 3, "2026-12-21 00:00:03", 0)) << Dump(door);
}

// ---------------------------------------------------------------------------
// Ends of a run

struct ExitCase {
  const char* script;
  int code;
};

TEST_F(HarnessTest, WaitExitReturnsTheExitCode) {
  const ExitCase cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
      {"printf 'bye'; exec 0<&- 1>&- 2>&-; sleep 0.1; exit 7", 7},
  };
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(WaitExit(door, 5000), c.code) << c.script;
    EXPECT_TRUE(door->exited) << c.script;
    EXPECT_FALSE(door->timedOut) << c.script;
    // A second call gives the same result at once.
    EXPECT_EQ(WaitExit(door, 0), c.code) << c.script;
  }
  // Output written just before the end is all read.
  EXPECT_EQ(door->raw, "bye");
}

TEST_F(HarnessTest, ProgramThatCannotRunExitsWith127) {
  CloseDoor(door);
  door = StartDoor(node, {}, {}, {}, node.root + "/missing");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(WaitExit(door, 5000), 127);
  EXPECT_NE(door->raw.find("exec failed"), std::string::npos) << door->raw;
}

TEST_F(HarnessTest, SignalReachesTheDoor) {
  Run("trap 'printf got-hup; exit 1' HUP; printf ready; while :; do sleep 0.05; done");
  ASSERT_TRUE(WaitText(door, "ready", 5000)) << Dump(door);
  Signal(door, SIGHUP);
  EXPECT_EQ(WaitExit(door, 5000), 1) << Dump(door);
  EXPECT_TRUE(WaitText(door, "got-hup", 0)) << Dump(door);
}

TEST_F(HarnessTest, HungChildIsKilledWithItsProcessGroupAtTheDeadline) {
  // Ignores the usual signals and its input; its child sleeps too.
  Run("trap '' TERM HUP INT; sleep 30 & printf 'pid %s end\\r\\n' $!; wait; wait");
  ASSERT_TRUE(WaitText(door, " end", 5000)) << Dump(door);
  pid_t sleeper = static_cast<pid_t>(std::atoi(Row(door, 1).c_str() + 4));
  ASSERT_GT(sleeper, 1) << Dump(door);
  int sleeperFd = static_cast<int>(syscall(SYS_pidfd_open, sleeper, 0));
  ASSERT_TRUE(Send(door, "q\r\x03"));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitExit(door, 300), -1);
  EXPECT_GE(MsSince(t0), 290);
  EXPECT_LT(MsSince(t0), 10000) << "killed at the deadline, not after the 30 s sleep";
  EXPECT_TRUE(door->timedOut);
  EXPECT_TRUE(door->exited);
  if (sleeperFd >= 0) {
    pollfd p{sleeperFd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 2000), 1) << "the sleeping grandchild outlived the kill";
    close(sleeperFd);
  }
}

TEST_F(HarnessTest, SendKeepsDrainingWhileTheDoorEchoesALotBack) {
  // The script copies 200000 input bytes to its output: neither side may
  // block for good while the other's buffer is full.
  Run("stty raw -echo; printf R; head -c 200000; stty sane");
  ASSERT_TRUE(WaitText(door, "R", 5000)) << Dump(door);
  std::string keys;
  for (int i = 0; i < 200000; ++i) keys += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(Send(door, keys));
  ASSERT_EQ(WaitExit(door, 10000), 0);
  EXPECT_EQ(door->raw.size(), keys.size() + 1);
  EXPECT_TRUE(door->raw == "R" + keys);
}

TEST_F(HarnessTest, SendSlowPausesBetweenBytes) {
  Run("stty raw -echo; printf R; head -c 3 > keys.bin; stty sane");
  ASSERT_TRUE(WaitText(door, "R", 5000)) << Dump(door);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(SendSlow(door, "\033c!", 100));
  EXPECT_GE(MsSince(t0), 195);
  ASSERT_EQ(WaitExit(door, 5000), 0);
  EXPECT_EQ(ReadFile(node.nodeDir + "keys.bin"), "\033c!");
}

// ---------------------------------------------------------------------------
// Node directory and files

TEST_F(HarnessTest, NodeHasTheDoorAndItsDataFiles) {
  ASSERT_FALSE(node.root.empty());
  EXPECT_EQ(node.doorDir, node.root + "/door/");
  EXPECT_EQ(node.nodeDir, node.root + "/node/");
  EXPECT_EQ(access((node.doorDir + "lotrin").c_str(), X_OK), 0);
  EXPECT_EQ(ReadFile(node.doorDir + "lotrin"), ReadFile(LOTRIN_BINARY));
  for (const char* name : {"Lotrin.ANS", "Lotrin.ASC", "Lotrin.Hlp", "Lotrin.DTE"}) {
    std::string source = std::string(LOTRIN_SOURCE_DIR) + "/data/" + name;
    ASSERT_EQ(Exists(node.doorDir + name), Exists(source)) << name;
    if (Exists(source)) {
      EXPECT_EQ(ReadFile(node.doorDir + name), ReadFile(source)) << name;
    }
  }
  struct stat st {};
  ASSERT_EQ(stat(node.nodeDir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  NodeDir other = MakeNode();
  EXPECT_NE(other.root, node.root);
  WriteFile(other.nodeDir + "DORINFO1.DEF", "x");
  RemoveNode(other);
  if (std::getenv("LOTRIN_KEEP_NODES") == nullptr) {
    EXPECT_FALSE(Exists(other.root));
  }
}

// A scratch directory is made under the base asked for and goes, with
// everything in it, when its object does.
TEST(HarnessFiles, ScratchDirGoesWithItsObject) {
  if (std::getenv("LOTRIN_KEEP_NODES") != nullptr) GTEST_SKIP() << "LOTRIN_KEEP_NODES keeps it";
  std::string path;
  {
    const fixtures::ScratchDir scratch("lotrin-scratch-", "/tmp");
    ASSERT_TRUE(scratch.Made());
    path = scratch.Path();
    EXPECT_EQ(path.rfind("/tmp/lotrin-scratch-", 0), 0u) << path;
    ASSERT_EQ(mkdir((scratch / "sub").c_str(), 0755), 0);
    WriteFile(scratch / "sub/file", "x");
  }
  EXPECT_FALSE(Exists(path));
}

struct LinesCase {
  const char* bytes;
  std::vector<std::string> lines;
};

TEST(HarnessFiles, LinesSplitOnCrLfAndLf) {
  const LinesCase cases[] = {
      {"a\r\nb\nc", {"a", "b", "c"}}, {"a\r\n", {"a"}}, {"", {}}, {"\n\n", {"", ""}},
      {"a\rb\n\r\n", {"a\rb", ""}},   {"x\r", {"x\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes;
}

// ---------------------------------------------------------------------------
// Drop-file builders, checked against records written out by hand

TEST(HarnessDropFiles, DorinfoHasTwelveLinesInFileOrder) {
  EXPECT_EQ(DorinfoText(Dorinfo{}),
            "LOTRIN TEST BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n38400 BAUD,N,8,1\r\n 0\r\n"
            "JANE\r\nDOE\r\nSpringfield\r\n1\r\n100\r\n60\r\n");
  Dorinfo lf;
  lf.eol = "\n";
  lf.port = "COM1";
  lf.minutes = "7";
  std::vector<std::string> lines = Lines(DorinfoText(lf));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], "COM1");
  EXPECT_EQ(lines[11], "7");
  EXPECT_EQ(DorinfoText(lf).find('\r'), std::string::npos);
}

TEST(HarnessDropFiles, ExitInfoRecordHasItsFieldsAtTheirOffsets) {
  ExitInfo e;
  e.elapsed = 300;  // 0x012C
  e.tmLimit = -2;   // 0xFFFE
  e.flags[0] = 0x11;
  e.flags[3] = 0x44;
  e.eventStatus = 1;
  e.eventTime = "23:30";
  e.eventForced = 2;
  e.userName = "Jane Doe";
  std::string want(2363, '\0');
  want[241] = 8;
  want.replace(242, 8, "Jane Doe");
  want[677] = 0x11;
  want[680] = 0x44;
  want[721] = 0x2C;
  want[722] = 0x01;
  want[1257] = 1;
  want[1258] = 5;
  want.replace(1259, 5, "23:30");
  want[1266] = 2;
  want[1293] = static_cast<char>(0xFE);
  want[1294] = static_cast<char>(0xFF);
  std::string got = ExitInfoBytes(e);
  ASSERT_EQ(got.size(), 2363u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]))
        << "offset " << i;
  }
  EXPECT_EQ(ExitElapsed(got), 300);
  EXPECT_EQ(ExitTmLimit(got), -2);

  // Over-long strings are cut to their fields and touch nothing after them.
  ExitInfo longer;
  longer.userName = std::string(40, 'N');
  longer.eventTime = "123456";
  std::string rec = ExitInfoBytes(longer);
  EXPECT_EQ(rec[241], 35);
  EXPECT_EQ(rec.substr(242, 35), std::string(35, 'N'));
  EXPECT_EQ(rec[277], '\0');
  EXPECT_EQ(rec[1258], 5);
  EXPECT_EQ(rec.substr(1259, 5), "12345");
  EXPECT_EQ(rec[1264], '\0');
  EXPECT_EQ(ExitElapsed(rec), 15);
  EXPECT_EQ(ExitTmLimit(rec), 60);
  EXPECT_EQ(static_cast<unsigned char>(rec[721]), 15);
  EXPECT_EQ(static_cast<unsigned char>(rec[1293]), 60);
}

// ---------------------------------------------------------------------------
// The terminal's code page and UTF-8

// Every code point against glibc's iconv, an encoder of its own; those that
// UTF-8 cannot carry become the replacement character.
TEST(HarnessCodePage, Utf8AsIconvWritesIt) {
  iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "iconv: " << std::strerror(errno);
  int wrong = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF && wrong < 5; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>(cp >> 16), 0};
    char out[8];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
      ADD_FAILURE() << "iconv refused U+" << std::hex << static_cast<std::uint32_t>(cp);
      ++wrong;
      continue;
    }
    std::string ours;
    PutUtf8(ours, cp);
    if (ours != std::string(out, sizeof out - outLeft)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(cp);
      ++wrong;
    }
  }
  iconv_close(cd);
  for (char32_t cp : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string s;
    PutUtf8(s, cp);
    EXPECT_EQ(s, "\xEF\xBF\xBD") << std::hex << static_cast<std::uint32_t>(cp);
  }
}

// The door keeps its own table and encoder; where the two disagree one of
// them is wrong, and the code page says which.
TEST(HarnessCodePage, AgreesWithTheDoorOnEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437Glyph(byte)),
              static_cast<std::uint32_t>(lotrin::Cp437ToUnicode(byte)))
        << "byte " << b;
    std::string ours, door;
    PutUtf8(ours, Cp437Glyph(byte));
    lotrin::AppendUtf8(door, Cp437Glyph(byte));
    EXPECT_EQ(ours, door) << "byte " << b;
  }
  EXPECT_EQ(Cp437Glyph(0xC9), U'\u2554');  // the frame's corner
  EXPECT_EQ(Cp437Glyph(0xFE), U'\u25A0');  // the small square
}

// ---------------------------------------------------------------------------
// The terminal's input in chunks

// A terminal of the tests' size in UTF-8 (or 8-bit) mode.
VTerm* NewVterm(bool utf8) {
  VTerm* vt = vterm_new(kRows, kCols);
  vterm_set_utf8(vt, utf8 ? 1 : 0);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  return vt;
}

// Row r (0-based) as UTF-8, cells never written as blanks.
std::string RowOf(VTerm* vt, int r) {
  std::string row;
  for (int c = 0; c < kCols; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{r, c}, &cell);
    PutUtf8(row, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  return row;
}

// Every row, every cell's colour (a letter for a palette index) and the
// cursor.
std::string ScreenOf(VTerm* vt) {
  std::string out;
  for (int r = 0; r < kRows; ++r) out += RowOf(vt, r) + "\n";
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{r, c}, &cell);
      out += VTERM_COLOR_IS_INDEXED(&cell.fg) ? static_cast<char>('A' + cell.fg.indexed.idx % 26)
                                              : '-';
    }
    out += '\n';
  }
  VTermPos at;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
  return out + "cursor " + std::to_string(at.row) + "," + std::to_string(at.col);
}

// The screen a stream makes when it comes cut at the offsets given
// (ascending), each piece fed on its own.
std::string FedInChunks(const std::string& stream, const std::vector<std::size_t>& cuts) {
  VTerm* vt = NewVterm(true);
  VtermInput in;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    FeedVterm(vt, in, stream.data() + at, cut - at);
    at = cut;
  }
  FeedVterm(vt, in, stream.data() + at, stream.size() - at);
  std::string screen = ScreenOf(vt);
  vterm_free(vt);
  return screen;
}

// The door's screen as a UTF-8 line carries it: colours, the cursor form,
// the frame and the figures in code page 437 glyphs of two and three bytes
// right after ASCII text, and one character of four.
std::string RecordedStream() {
  std::string cp437 =
      "\x1b[0m\x1b[2J\x1b[H\x1b[0;1;33m\xC9\xCD\xCD\xCD Lotrin \xCD\xCD\xCD\xBB\r\n"
      "\xBA Jos\x82 \xAE\xAF \xBA\r\n\x1b[0;36m\xC8\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
      "\x1b[11;3;H\x1b[0;1;37m16384\xB3\xDB\xDB\xB1\xB0 Minutes\xF8\x9C\xE1\xAB\x1b[7;3H"
      "\xC4\xC4Paying 10 Coins\xFE";
  std::string stream;
  for (char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      stream += ch;
    } else {
      PutUtf8(stream, Cp437Glyph(b));
    }
  }
  return stream + " \xF0\x9F\x8E\xB2 end";
}

// Whatever offset a read of the line is cut at, and however many times, the
// screen is the one the whole stream makes.
TEST(HarnessVtermInput, ChunksCutInsideACharacterShowWhatTheWholeStreamShows) {
  const std::string stream = RecordedStream();
  const std::string whole = FedInChunks(stream, {});
  ASSERT_NE(whole.find("16384\u2502\u2588\u2588"), std::string::npos) << whole;
  ASSERT_NE(whole.find("\U0001F3B2"), std::string::npos) << whole;
  int wrong = 0;
  for (std::size_t cut = 1; cut < stream.size() && wrong < 5; ++cut) {
    const std::string split = FedInChunks(stream, {cut});
    if (split != whole) {
      ADD_FAILURE() << "cut at " << cut << ":\n" << split;
      ++wrong;
    }
  }
  std::vector<std::size_t> everyByte;
  for (std::size_t cut = 1; cut < stream.size(); ++cut) everyByte.push_back(cut);
  EXPECT_EQ(FedInChunks(stream, everyByte), whole) << "a byte at a time";
}

// A terminal in 8-bit mode shows each byte as it comes, as libvterm shows
// it written on its own: none is kept back for a character that might
// follow.
TEST(HarnessVtermInput, AnEightBitTerminalTakesEveryByteAtOnce) {
  VTerm* vt = NewVterm(false);
  VTerm* direct = NewVterm(false);
  VtermInput in;
  for (const std::string chunk : {"ab\xC3", "\xA9\xE2\xB4", "\xBF"}) {
    SCOPED_TRACE(chunk);
    FeedVterm(vt, in, chunk.data(), chunk.size());
    vterm_input_write(direct, chunk.data(), chunk.size());
    EXPECT_EQ(in.held, "");
    EXPECT_EQ(ScreenOf(vt), ScreenOf(direct));
  }
  VTermPos at;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
  EXPECT_EQ(at.col, 7) << "one cell a byte";
  vterm_free(direct);
  vterm_free(vt);
}

}  // namespace
}  // namespace lotrin::e2e

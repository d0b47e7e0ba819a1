#include "console/video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/cp437.h"
#include "console/console.h"
#include "console/spyshell.h"
#include "door/doorinfo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

// How often a terminal that sends no SIGWINCH is looked at for a new size.
constexpr int kSizeLookMs = 1000;
// How long the end gives the sysop's terminal to take the last of its screen.
constexpr int kLeaveMs = 500;

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string Run(int count, char ch) {
  if (count <= 0) return "";
  if (count > 80) return std::string(1, ch);
  return std::string(static_cast<std::size_t>(count), ch);
}

// Standard error for the sysop: line ends and other controls stay as they
// are, the rest becomes UTF-8.
void WriteStderr(std::string_view bytes) {
  std::string u;
  for (char ch : bytes) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      u += ch;
    } else {
      AppendUtf8(u, Cp437ToUnicode(b));
    }
  }
  (void)plat::WriteAll(2, u);  // nothing is left to tell when standard error fails
}

// Hands the terminal what it has not taken yet; true once all of it has
// gone. A terminal that has gone is given up; the door goes on.
bool SendUnsent(LocalScreenState& s) {
  if (s.unsent.empty()) return true;
  const long n = plat::SysopWriteNow(s.term, s.unsent);
  if (n < 0) {
    s.attached = false;
    s.unsent.clear();
    return false;
  }
  s.unsent.erase(0, static_cast<std::size_t>(n));
  return s.unsent.empty();
}

// Sends what the terminal has not taken, waiting for room until the
// deadline at most; true once all of it has gone.
bool SendUnsentBy(LocalScreenState& s, std::int64_t deadline) {
  while (!SendUnsent(s)) {
    const std::int64_t left = deadline - plat::MonotonicMs();
    if (!s.attached || left <= 0) return false;
    pollfd p{s.term.writeFd, POLLOUT, 0};
    plat::WaitReady(&p, 1, static_cast<int>(left));
  }
  return s.attached;
}

// The sysop's terminal's size and the part of the grid it can show; true
// when the size changed, also where it shows the same part (a larger
// terminal grown larger still keeps nothing of its old screen).
bool TakeSize(LocalScreenState& s) {
  int rows = plat::kRows, cols = plat::kCols;
  if (!plat::SysopSize(s.term, rows, cols)) rows = plat::kRows, cols = plat::kCols;
  const bool changed = rows != s.termRows || cols != s.termCols;
  s.termRows = rows;
  s.termCols = cols;
  s.view = plat::View{std::min(rows, plat::kRows), std::min(cols, plat::kCols)};
  return changed;
}

}  // namespace

void LocalOpen(Console& c, bool local) {
  LocalScreenState& s = c.screen;
  plat::GridClear(s.grid, 0x07);
  plat::AnsiReset(s.ansi);
  s.attached = false;
  s.sizeUntold = false;
  const char* tty = std::getenv("SYSOP_TTY");
  if (tty && *tty) {
    if (std::strcmp(tty, "none") != 0) s.attached = plat::SysopOpenPath(s.term, tty);
  } else if (local) {
    s.attached = plat::SysopOpenStdio(s.term);
  }
  if (s.attached) {
    plat::SysopRaw(s.term);
    plat::SysopOutputNoWait(s.term);
    s.unsent.clear();
    s.sizeUntold = plat::SysopResizeUntold(s.term);
    if (TakeSize(s)) {
      // A terminal too small for the screen is told so once; it then shows
      // the bottom rows (the status bar keeps its place) and the left columns.
      s.unsent = "Lotrin: this terminal is " + std::to_string(s.view.cols) + "x" +
                 std::to_string(s.view.rows) +
                 "; the sysop's screen is 80x25, so part of it is not shown.\r\n";
      SendUnsent(s);
    }
  } else {
    // Standard error may be the caller's own line (one pty for all three).
    s.stderrForSysop = fcntl(2, F_GETFL) != -1 && !SameFile(2, 0) && !SameFile(2, 1);
  }
}

void LocalClose(Console& c) {
  LocalScreenState& s = c.screen;
  DrawChangedStatusBar(c);  // the bar as it stood, before it goes
  if (!s.attached) return;
  // The status bar goes with the door.
  if (s.ansi.scrollBottom < plat::kRows) {
    plat::GridFill(s.grid, 1, s.ansi.scrollBottom + 1, plat::kCols, plat::kRows, 0x07);
  }
  // The rest of a frame the terminal had not taken, the last frame, and the
  // bytes that leave it tidy; what it has not taken by the deadline is
  // dropped (nobody may be reading it).
  const std::int64_t deadline = plat::MonotonicMs() + kLeaveMs;
  LocalFlush(c);
  if (SendUnsentBy(s, deadline)) {
    LocalFlush(c);
    if (SendUnsentBy(s, deadline)) {
      s.unsent = plat::RenderLeave(s.grid, s.view);
      SendUnsentBy(s, deadline);
    }
  }
  s.unsent.clear();
  plat::SysopRestore(s.term);
  s.attached = false;
}

void LocalWrite(Console& c, std::string_view bytes) {
  plat::AnsiWrite(c.screen.grid, c.screen.ansi, bytes);
}

void StdOutWrite(Console& c, std::string_view bytes) {
  LocalWrite(c, bytes);
  if (!c.screen.attached && c.screen.stderrForSysop) WriteStderr(bytes);
}

void StdOutLine(Console& c, std::string_view text) {
  std::string s(text);
  s += "\r\n";
  StdOutWrite(c, s);
}

void SysopOnlyWithoutConsole(Console& c, std::string_view text) {
  if (!c.screen.attached && c.screen.stderrForSysop) WriteStderr(std::string(text) + "\r\n");
}

void LocalBelowScreen(Console& c) {
  plat::Grid& g = c.screen.grid;
  const int bottom = plat::Clamp(c.screen.ansi.scrollBottom, 1, plat::kRows);
  int used = 0;
  for (int r = bottom; r >= 1 && used == 0; --r) {
    for (int col = 1; col <= plat::kCols; ++col) {
      const plat::Cell& cell = g.At(r, col);
      if ((cell.ch != ' ' && cell.ch != 0 && cell.ch != 0xFF) || (cell.attr & 0x70) != 0) {
        used = r;
        break;
      }
    }
  }
  if (used >= bottom) {
    plat::GridScrollUp(g, 1, 1, plat::kCols, bottom);
    used = bottom - 1;
  }
  LocalGoto(c, used + 1, 1);
}

void LocalKeepStderrOff(Console& c, int fd) {
  if (fd >= 0 && SameFile(2, fd)) c.screen.stderrForSysop = false;
}

void LocalFlush(Console& c) {
  LocalScreenState& s = c.screen;
  DrawChangedStatusBar(c);  // no frame goes out with a bar that is behind
  SpyFlush(c);
  if (!s.attached) return;
  // A terminal that has not taken all of the last frame gets the rest of it
  // first, and nothing new until it has: frames in between are never made,
  // and the next one draws the screen as it is by then (a slow terminal
  // catches up, one that nobody reads holds one frame).
  if (!SendUnsent(s)) return;
  // After any change of size the terminal's screen is unknown: it may have
  // moved rows into its scrollback or back, rewrapped them or cut them. The
  // size is read again here, and a SIGWINCH says that it changed even when
  // it is back to what it was at the last look.
  const bool resized = plat::TakeResized();
  if (TakeSize(s) || resized) s.drawn = false;
  std::string frame = plat::RenderFrame(s.shown, s.grid, !s.drawn, s.view);
  // A full frame clears the whole terminal first: nothing of what it showed
  // before stays, also outside the screen on a larger terminal.
  if (!s.drawn) frame = "\x1b[0m\x1b[2J" + frame;
  s.shown = s.grid;
  s.drawn = true;
  s.unsent = std::move(frame);
  SendUnsent(s);
}

int LocalOutputPollFds(Console& c, pollfd* fds, int room) {
  const LocalScreenState& s = c.screen;
  if (room < 1 || !s.attached || s.unsent.empty() || s.term.writeFd < 0) return 0;
  fds[0] = pollfd{s.term.writeFd, POLLOUT, 0};
  return 1;
}

void LocalInvalidate(Console& c) {
  c.screen.drawn = false;
}

bool LocalRunShell(Console& c) {
  if (SpyShellWanted(c)) return SpyRunShell(c);
  LocalScreenState& s = c.screen;
  if (!s.attached) return false;
  // Everything shown so far reaches both screens before the door waits.
  FossilFlush(c);
  LocalFlush(c);
  // What the terminal has not taken of the door's screen would come in the
  // middle of the shell's; the screen is drawn whole after the shell.
  s.unsent.clear();
  // The caller's line is watched as the door's delays watch it: a caller
  // who hangs up ends the door, and the shell with it.
  plat::ShellWatch watch;
  watch.n = LineHangupFds(c, watch.fds);
  if (!c.door.LocalMode) {
    watch.lookMs = kLineLookMs;
    watch.look = [](void* ctx, const pollfd* fds, int n) {
      LookAtLineInShell(*static_cast<Console*>(ctx), fds, n);
    };
    watch.ctx = &c;
  }
  plat::SysopCooked(s.term);
  // A shell that failed to start is over too.
  (void)plat::RunShell(s.term.inFd, s.term.outFd, watch);
  plat::SysopRaw(s.term);
  LocalInvalidate(c);
  return true;
}

void LocalTakeInput(Console& c) {
  LocalScreenState& s = c.screen;
  const std::int64_t now = ConsoleMonotonicMs(c);
  if (s.attached) {
    std::string in = plat::SysopReadAvailable(s.term);
    if (!in.empty()) plat::KeysFeed(s.keys, in, now);
  }
  plat::KeysTimeout(s.keys, now);
  SpyTakeInput(c);
}

bool LocalKeyPressed(Console& c) {
  LocalTakeInput(c);
  return !c.screen.keys.out.empty();
}

// Only called after LocalKeyPressed; a two-byte key is always queued whole.
std::uint8_t LocalReadKey(Console& c) {
  if (c.screen.keys.out.empty()) return 0;
  std::uint8_t k = c.screen.keys.out.front();
  c.screen.keys.out.pop_front();
  c.spy.lastKeyFromSpy = c.spy.fromSpy > 0;
  if (c.spy.fromSpy > 0) --c.spy.fromSpy;
  return k;
}

int LocalInputFd(Console& c) {
  const LocalScreenState& s = c.screen;
  return (s.attached && s.term.inputOpen) ? s.term.inFd : -1;
}

int LocalKeyDeadlineMs(Console& c) {
  return plat::KeysDeadline(c.screen.keys, ConsoleMonotonicMs(c));
}

int LocalSizeDeadlineMs(Console& c) {
  const LocalScreenState& s = c.screen;
  return (s.attached && s.sizeUntold) ? kSizeLookMs : -1;
}

void VideoWrite(Console& c, int col, int row, std::uint8_t attr, std::string_view text) {
  plat::GridWrite(c.screen.grid, col, row, attr, reinterpret_cast<const std::uint8_t*>(text.data()),
                  static_cast<int>(text.size()));
}

void VideoWriteChars(Console& c, int col, int row, std::string_view text) {
  plat::GridWriteChars(c.screen.grid, col, row, reinterpret_cast<const std::uint8_t*>(text.data()),
                       static_cast<int>(text.size()));
}

std::vector<plat::Cell> SaveRect(Console& c, int x1, int y1, int x2, int y2) {
  return plat::GridSave(c.screen.grid, x1, y1, x2, y2);
}

void RestoreRect(Console& c, int x1, int y1, int x2, int y2, const std::vector<plat::Cell>& cells) {
  plat::GridRestore(c.screen.grid, x1, y1, x2, y2, cells);
}

void MoveBlock(Console& c, int x1, int y1, int x2, int y2, int destX, int destY) {
  plat::GridMoveBlock(c.screen.grid, x1, y1, x2, y2, destX, destY);
}

void ScrollUp(Console& c, int x1, int y1, int x2, int y2) {
  MoveBlock(c, x1, y1 + 1, x2, y2, x1, y1);
  VideoWriteChars(c, x1, y2, Run(x2 - x1 + 1, ' '));
}

void FillRect(Console& c, int x1, int y1, int x2, int y2, Colour colour) {
  int right = x2 > 80 ? 80 : x2;
  for (int row = y1; row <= y2; ++row)
    VideoWrite(c, x1, row, AttrOf(colour), Run(right - x1 + 1, ' '));
}

void DrawFrame(Console& c, int x1, int y1, int x2, int y2, Colour colour, FrameStyle style) {
  static constexpr unsigned char kStyles[5][6] = {
      {' ', ' ', ' ', ' ', ' ', ' '}, {218, 191, 192, 217, 196, 179},
      {201, 187, 200, 188, 205, 186}, {214, 183, 211, 189, 196, 186},
      {213, 184, 212, 190, 205, 179},
  };
  const auto v = static_cast<std::uint8_t>(style);
  unsigned char p[6];
  for (int i = 0; i < 6; ++i) {
    p[i] = style <= FrameStyle::kDoubleRules ? kStyles[v][i] : v;
  }
  const std::uint8_t a = AttrOf(colour);
  auto ch = [](unsigned char b) { return std::string(1, static_cast<char>(b)); };
  VideoWrite(c, x1, y1, a, ch(p[0]));
  VideoWrite(c, x1 + 1, y1, a, Run(x2 - x1 - 1, static_cast<char>(p[4])));
  VideoWrite(c, x2, y1, a, ch(p[1]));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    VideoWrite(c, x1, row, a, ch(p[5]));
    VideoWrite(c, x2, row, a, ch(p[5]));
  }
  VideoWrite(c, x1, y2, a, ch(p[2]));
  VideoWrite(c, x1 + 1, y2, a, Run(x2 - x1 - 1, static_cast<char>(p[4])));
  VideoWrite(c, x2, y2, a, ch(p[3]));
}

void DrawBox(Console& c, int x1, int y1, int x2, int y2, Colour colour, FrameStyle style) {
  DrawFrame(c, x1, y1, x2, y2, colour, style);
  FillRect(c, x1 + 1, y1 + 1, x2 - 1, y2 - 1, colour);
}

int LocalRow(Console& c) {
  return c.screen.grid.row;
}
int LocalCol(Console& c) {
  return c.screen.grid.col;
}

void LocalGoto(Console& c, int row, int col) {
  c.screen.grid.row = plat::Clamp(row, 1, plat::kRows);
  c.screen.grid.col = plat::Clamp(col, 1, plat::kCols);
}

void LocalClearEol(Console& c, int row, int col) {
  plat::GridClearEol(c.screen.grid, row, col, c.screen.ansi.attr);
}

void LocalClearScreen(Console& c, std::uint8_t attr) {
  plat::GridClear(c.screen.grid, attr);
}

}  // namespace lotrin

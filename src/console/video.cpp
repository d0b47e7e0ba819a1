#include "console/video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/cp437.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/render.h"

namespace lotrin {

LocalScreenState LocalScreen;

namespace {

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string Run(int count, char c) {
  if (count <= 0) return "";
  if (count > 80) return std::string(1, c);
  return std::string(static_cast<std::size_t>(count), c);
}

}  // namespace

void LocalOpen(bool local) {
  LocalScreenState& s = LocalScreen;
  plat::GridClear(s.grid, 0x07);
  plat::AnsiReset(s.ansi);
  s.attached = false;
  const char* tty = std::getenv("SYSOP_TTY");
  if (tty && *tty) {
    if (std::strcmp(tty, "none") != 0) s.attached = plat::SysopOpenPath(s.term, tty);
  } else if (local) {
    s.attached = plat::SysopOpenStdio(s.term);
  }
  if (s.attached) {
    plat::SysopRaw(s.term);
  } else {
    // Standard error may be the caller's own line (one pty for all three).
    s.stderrForSysop = fcntl(2, F_GETFL) != -1 && !SameFile(2, 0) && !SameFile(2, 1);
  }
}

void LocalClose() {
  LocalScreenState& s = LocalScreen;
  if (!s.attached) return;
  LocalFlush();
  plat::SysopWrite(s.term, plat::RenderLeave(s.grid));
  plat::SysopRestore(s.term);
  s.attached = false;
}

void LocalWrite(std::string_view bytes) {
  plat::AnsiWrite(LocalScreen.grid, LocalScreen.ansi, bytes);
}

void StdOutWrite(std::string_view bytes) {
  LocalWrite(bytes);
  if (!LocalScreen.attached && LocalScreen.stderrForSysop) {
    // Line ends and other controls stay as they are; the rest becomes UTF-8.
    std::string u;
    for (char c : bytes) {
      auto b = static_cast<std::uint8_t>(c);
      if (b < 0x20 || b == 0x7F) {
        u += c;
      } else {
        AppendUtf8(u, Cp437ToUnicode(b));
      }
    }
    std::size_t done = 0;
    while (done < u.size()) {
      ssize_t n = write(2, u.data() + done, u.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
}

void StdOutLine(std::string_view text) {
  std::string s(text);
  s += "\r\n";
  StdOutWrite(s);
}

void LocalKeepStderrOff(int fd) {
  if (fd >= 0 && SameFile(2, fd)) LocalScreen.stderrForSysop = false;
}

void LocalFlush() {
  LocalScreenState& s = LocalScreen;
  if (!s.attached) return;
  std::string frame = plat::RenderFrame(s.shown, s.grid, !s.drawn);
  if (!frame.empty() && !plat::SysopWrite(s.term, frame)) {
    s.attached = false;  // the sysop's terminal is gone; the door goes on
    return;
  }
  s.shown = s.grid;
  s.drawn = true;
}

void LocalInvalidate() {
  LocalScreen.drawn = false;
}

void LocalTakeInput() {
  LocalScreenState& s = LocalScreen;
  if (!s.attached) return;
  std::string in = plat::SysopReadAvailable(s.term);
  std::int64_t now = plat::MonotonicMs();
  if (!in.empty()) plat::KeysFeed(s.keys, in, now);
  plat::KeysTimeout(s.keys, now);
}

bool LocalKeyPressed() {
  LocalTakeInput();
  return !LocalScreen.keys.out.empty();
}

// Only called after LocalKeyPressed; a two-byte key is always queued whole.
std::uint8_t LocalReadKey() {
  if (LocalScreen.keys.out.empty()) return 0;
  std::uint8_t k = LocalScreen.keys.out.front();
  LocalScreen.keys.out.pop_front();
  return k;
}

int LocalInputFd() {
  const LocalScreenState& s = LocalScreen;
  return (s.attached && s.term.inputOpen) ? s.term.inFd : -1;
}

int LocalKeyDeadlineMs() {
  return plat::KeysDeadline(LocalScreen.keys, plat::MonotonicMs());
}

std::uint8_t AttrOf(int fg, int bg) {
  return static_cast<std::uint8_t>((fg + 16 * bg) & 0xFF);
}

void VideoWrite(int col, int row, std::uint8_t attr, std::string_view text) {
  plat::GridWrite(LocalScreen.grid, col, row, attr,
                  reinterpret_cast<const std::uint8_t*>(text.data()),
                  static_cast<int>(text.size()));
}

void VideoWriteChars(int col, int row, std::string_view text) {
  plat::GridWriteChars(LocalScreen.grid, col, row,
                       reinterpret_cast<const std::uint8_t*>(text.data()),
                       static_cast<int>(text.size()));
}

void MoveBlock(int x1, int y1, int x2, int y2, int destX, int destY) {
  plat::GridMoveBlock(LocalScreen.grid, x1, y1, x2, y2, destX, destY);
}

void ScrollUp(int x1, int y1, int x2, int y2) {
  MoveBlock(x1, y1 + 1, x2, y2, x1, y1);
  VideoWriteChars(x1, y2, Run(x2 - x1 + 1, ' '));
}

void FillRect(int x1, int y1, int x2, int y2, int fg, int bg) {
  int right = x2 > 80 ? 80 : x2;
  for (int row = y1; row <= y2; ++row)
    VideoWrite(x1, row, AttrOf(fg, bg), Run(right - x1 + 1, ' '));
}

void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  static constexpr unsigned char kStyles[5][6] = {
      {' ', ' ', ' ', ' ', ' ', ' '}, {218, 191, 192, 217, 196, 179},
      {201, 187, 200, 188, 205, 186}, {214, 183, 211, 189, 196, 186},
      {213, 184, 212, 190, 205, 179},
  };
  unsigned char p[6];
  for (int i = 0; i < 6; ++i) {
    p[i] = (style >= 0 && style <= 4) ? kStyles[style][i] : static_cast<unsigned char>(style);
  }
  std::uint8_t a = AttrOf(fg, bg);
  auto ch = [](unsigned char c) { return std::string(1, static_cast<char>(c)); };
  VideoWrite(x1, y1, a, ch(p[0]));
  VideoWrite(x1 + 1, y1, a, Run(x2 - x1 - 1, static_cast<char>(p[4])));
  VideoWrite(x2, y1, a, ch(p[1]));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    VideoWrite(x1, row, a, ch(p[5]));
    VideoWrite(x2, row, a, ch(p[5]));
  }
  VideoWrite(x1, y2, a, ch(p[2]));
  VideoWrite(x1 + 1, y2, a, Run(x2 - x1 - 1, static_cast<char>(p[4])));
  VideoWrite(x2, y2, a, ch(p[3]));
}

void DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  DrawFrame(x1, y1, x2, y2, fg, bg, style);
  FillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg);
}

int LocalRow() {
  return LocalScreen.grid.row;
}
int LocalCol() {
  return LocalScreen.grid.col;
}

void LocalGoto(int row, int col) {
  LocalScreen.grid.row = plat::Clamp(row, 1, plat::kRows);
  LocalScreen.grid.col = plat::Clamp(col, 1, plat::kCols);
}

void LocalClearEol(int row, int col) {
  plat::GridClearEol(LocalScreen.grid, row, col, LocalScreen.ansi.attr);
}

void LocalClearScreen(std::uint8_t attr) {
  plat::GridClear(LocalScreen.grid, attr);
}

}  // namespace lotrin

// The sysop's terminal changes size while the door runs: smaller than the
// screen, larger, and back, also faster than the door draws. Whatever the
// terminal made of its old contents (lines pushed into its scrollback on a
// shrink come back at the top on a grow, as in xterm), the door's screen is
// whole again at once: on a larger terminal the 80 x 25 screen at the top
// left and nothing else, on a smaller one its bottom rows and left columns.
#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "codepage.h"
#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

// Long enough for a busy machine, far shorter than the door's own rounds
// (a 5-second status-bar tick, the next minute).
constexpr int kHealMs = 2500;

struct Look {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // -1: the terminal's default colour
  bool bold = false;
  friend bool operator==(const Look&, const Look&) = default;
};

Look LookAt(Door* d, int row1, int col1) {
  Look l;
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(d->screen, VTermPos{row1 - 1, col1 - 1}, &cell)) return l;
  if (cell.chars[0] != 0) l.ch = static_cast<char32_t>(cell.chars[0]);
  l.fg = VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)
             ? cell.fg.indexed.idx
             : -1;
  l.bg = VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
             ? cell.bg.indexed.idx
             : -1;
  l.bold = cell.attrs.bold != 0;
  return l;
}

// Every cell of the terminal, whatever its size, and the cursor.
struct Shot {
  int rows = 0, cols = 0;
  std::vector<Look> cells;
  int curRow = 0, curCol = 0;
  const Look& At(int r, int c) const {
    return cells[static_cast<std::size_t>((r - 1) * cols + c - 1)];
  }
};

Shot Take(Door* d) {
  Shot s;
  vterm_get_size(d->vt, &s.rows, &s.cols);
  for (int r = 1; r <= s.rows; ++r)
    for (int c = 1; c <= s.cols; ++c) s.cells.push_back(LookAt(d, r, c));
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(d->vt), &pos);
  s.curRow = pos.row + 1;
  s.curCol = pos.col + 1;
  return s;
}

// What a terminal of this size shows of the whole 80 x 25 screen `full`:
// its bottom rows and left columns when smaller, the screen at the top left
// and blanks around it when larger. "" when the terminal shows that,
// else the first rows that differ.
std::string Mismatch(const Shot& now, const Shot& full) {
  const int skip = now.rows < kRows ? kRows - now.rows : 0;
  std::string out;
  int bad = 0;
  for (int r = 1; r <= now.rows; ++r) {
    std::string shown, wanted;
    bool same = true;
    for (int c = 1; c <= now.cols; ++c) {
      const Look& got = now.At(r, c);
      const bool inside = r + skip <= kRows && c <= kCols;
      const Look want = inside ? full.At(r + skip, c) : Look{};
      const bool ok = inside ? got == want : (got.ch == U' ' && (got.bg == -1 || got.bg == 0));
      same = same && ok;
      PutUtf8(shown, got.ch);
      PutUtf8(wanted, want.ch);
    }
    if (!same && ++bad <= 4) {
      out += "row " + std::to_string(r) + " shows  |" + shown + "|\n" + std::string(9, ' ') +
             "wanted |" + wanted + "| (or its colours differ)\n";
    }
  }
  const int wantRow = full.curRow - skip, wantCol = std::min(full.curCol, now.cols);
  if (now.curRow != wantRow || now.curCol != wantCol) {
    out += "cursor at " + std::to_string(now.curRow) + "," + std::to_string(now.curCol) +
           ", wanted " + std::to_string(wantRow) + "," + std::to_string(wantCol) + "\n";
  }
  return out;
}

// A blank in the terminal's default colours (libvterm loops on a cell of
// width 0).
VTermScreenCell Blank() {
  VTermScreenCell cell{};
  cell.chars[0] = ' ';
  cell.width = 1;
  vterm_color_indexed(&cell.fg, 7);
  vterm_color_indexed(&cell.bg, 0);
  cell.fg.type |= VTERM_COLOR_DEFAULT_FG;
  cell.bg.type |= VTERM_COLOR_DEFAULT_BG;
  return cell;
}

// A terminal's scrollback: rows pushed off the top when it shrinks come
// back at the top when it grows again (xterm, tmux, VTE).
struct Scrollback {
  std::vector<std::vector<VTermScreenCell>> lines;
  VTermScreenCallbacks callbacks{};

  // Lines a terminal held before the door started.
  void Before(const std::vector<std::string>& texts, int cols) {
    for (const std::string& text : texts) {
      std::vector<VTermScreenCell> line(static_cast<std::size_t>(cols));
      for (int c = 0; c < cols; ++c) {
        VTermScreenCell& cell = line[static_cast<std::size_t>(c)];
        cell = Blank();
        if (c < static_cast<int>(text.size()))
          cell.chars[0] = static_cast<uint32_t>(text[static_cast<std::size_t>(c)]);
      }
      lines.push_back(line);
    }
  }

  void Attach(Door* d) {
    callbacks.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
      static_cast<Scrollback*>(user)->lines.emplace_back(cells, cells + cols);
      return 1;
    };
    callbacks.sb_popline = [](int cols, VTermScreenCell* cells, void* user) {
      auto& kept = static_cast<Scrollback*>(user)->lines;
      if (kept.empty()) return 0;
      const auto& line = kept.back();
      for (int c = 0; c < cols; ++c) {
        cells[c] = c < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(c)] : Blank();
      }
      kept.pop_back();
      return 1;
    };
    vterm_screen_set_callbacks(d->screen, &callbacks, this);
  }
};

// The terminal takes its new size, then tells the pty (which signals the
// pty's foreground process group, if it has one).
void Resize(Door* d, int rows, int cols) {
  vterm_set_size(d->vt, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ASSERT_EQ(ioctl(d->master, TIOCSWINSZ, &ws), 0);
}

struct Step {
  int rows, cols;
  bool look;  // wait for the screen here; false: the next size follows at once
};

// Who tells the door of a new size.
enum class Told {
  kLocal,   // local mode: the door's own terminal signals it
  kSignal,  // a terminal of the sysop's own (SYSOP_TTY), and a SIGWINCH sent by hand
  kNobody,  // a terminal of the sysop's own, nothing else: no signal, no key, no status bar
};

struct ResizeCase {
  const char* name;
  Told told;
  std::vector<Step> steps;
  bool SysopTty() const { return told != Told::kLocal; }
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.name;
}

class Resizing : public RemoteDoorTest, public ::testing::WithParamInterface<ResizeCase> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();  // local mode unless the case names a terminal of its own
    if (GetParam().SysopTty()) {
      dorinfo.port = "COM1";
      WriteDrop();
    }
  }
  // The screen the sysop watches, at the menu.
  Door* Watched() { return SysopScreenAtMenu(GetParam().SysopTty()); }
  bool Heals(Door* screen, const Shot& full, std::string& why) {
    for (int waited = 0; waited <= kHealMs; waited += 50) {
      if (!Pump(screen, 50)) break;
      why = Mismatch(Take(screen), full);
      if (why.empty()) return true;
    }
    why = Mismatch(Take(screen), full);
    return why.empty();
  }
};

TEST_P(Resizing, ScreenWholeAgainAtOnce) {
  Door* screen = Watched();
  ASSERT_NE(screen, nullptr) << Dump(door);
  if (GetParam().told == Told::kNobody) {
    // F10: no status bar, so no 5-second round wakes the door either.
    ASSERT_TRUE(Send(screen, "\x1b[21~"));
    Pump(screen, 500);
    ASSERT_NE(CellAt(screen, kRows - 1, 2).bg, 7) << "the status bar stays: " << Dump(screen);
  }
  Pump(screen, 300);
  const Shot full = Take(screen);  // the screen as a fresh 80 x 25 start shows it
  ASSERT_EQ(full.rows, kRows);
  Scrollback history;
  history.Before({"sysop@bbs:~$ cd /bbs/node1", "sysop@bbs:~$ lotrin 2 60 20"}, kCols);
  history.Attach(screen);
  for (const Step& step : GetParam().steps) {
    Resize(screen, step.rows, step.cols);
    // A terminal of the sysop's own is nobody's controlling terminal here:
    // the kernel signals nobody. Only the kSignal cases tell the door.
    if (GetParam().told == Told::kSignal) Signal(door, SIGWINCH);
    if (!step.look) continue;
    std::string why;
    EXPECT_TRUE(Heals(screen, full, why)) << step.cols << "x" << step.rows << ":\n" << why;
  }
  // The door still takes keys and draws on the last size.
  ASSERT_TRUE(Send(door, "h") && WaitText(door, "---PAUSED---")) << Dump(door);
  ASSERT_TRUE(Send(door, "q") && AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Resizing,
    ::testing::Values(
        ResizeCase{"LocalSmallerAndBack", Told::kLocal, {{20, 60, true}, {25, 80, true}}},
        ResizeCase{"LocalLargerAndBack", Told::kLocal, {{40, 100, true}, {25, 80, true}}},
        ResizeCase{"LocalThereAndBackAtOnce", Told::kLocal, {{20, 60, false}, {25, 80, true}}},
        ResizeCase{"LocalStepByStep",
                   Told::kLocal,
                   {{24, 78, false},
                    {22, 70, false},
                    {20, 60, true},
                    {23, 90, false},
                    {30, 120, true},
                    {25, 80, true}}},
        ResizeCase{"SysopTerminalSmallerLargerAndBack",
                   Told::kSignal,
                   {{20, 60, true}, {40, 100, true}, {25, 80, true}}},
        ResizeCase{
            "SysopTerminalThereAndBackAtOnce", Told::kSignal, {{20, 60, false}, {25, 80, true}}},
        // Nothing but the terminal's new size: the idle door looks at it now
        // and then (a size that is back to the last one it saw before it
        // looked again is not seen, so every look here needs a new frame).
        ResizeCase{"UntoldSysopTerminalSmallerLargerAndBack",
                   Told::kNobody,
                   {{20, 60, true}, {40, 100, true}, {25, 80, true}}},
        ResizeCase{"UntoldSysopTerminalStepByStep",
                   Told::kNobody,
                   {{24, 78, false}, {20, 60, false}, {30, 120, true}, {25, 80, true}}}),
    ByName());

}  // namespace
}  // namespace lotrin::e2e

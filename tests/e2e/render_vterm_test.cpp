// The renderer against a real terminal emulator: frames drawn into a 25 x 80
// libvterm must leave every cell's glyph and colours, and the cursor, as the
// grid has them, for any sequence of frames, without ever scrolling it. A
// second test runs door output through the ANSI driver and the renderer and
// compares it with the same bytes fed to libvterm directly.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>
#include <string>

#include "codepage.h"
#include "platform/ansi.h"
#include "platform/grid.h"
#include "platform/render.h"
#include "vterm_feed.h"

namespace lotrin::plat {
namespace {

// PC colour number -> ANSI colour index, as the terminal reports it.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Term {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  e2e::VtermInput in;
  int scrolledOff = 0;  // lines pushed into the scrollback

  Term() {
    vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    callbacks.sb_pushline = [](int, const VTermScreenCell*, void* user) {
      ++static_cast<Term*>(user)->scrolledOff;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Term() { vterm_free(vt); }
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;

  void Feed(const std::string& bytes) { e2e::FeedVterm(vt, in, bytes.data(), bytes.size()); }

  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }
};

// The colour index a cell shows; the default colours count as grey on black.
int Index(const VTermColor& c, int byDefault) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return byDefault;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  return c.indexed.idx;
}

char32_t Glyph(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 ? U' ' : cell.chars[0];
}

// Every cell and the cursor of the terminal against the grid. Returns the
// number of differing cells (reported up to a few).
int Compare(const Term& t, const Grid& g, const std::string& what) {
  int bad = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const VTermScreenCell cell = t.Cell(r, c);
      const Cell want = g.At(r, c);
      const bool same = Glyph(cell) == e2e::Cp437Glyph(want.ch) &&
                        Index(cell.fg, 7) == kPcToAnsi[want.attr & 7] &&
                        cell.attrs.bold == ((want.attr & 0x08) != 0) &&
                        Index(cell.bg, 0) == kPcToAnsi[(want.attr >> 4) & 7] &&
                        cell.attrs.blink == ((want.attr & 0x80) != 0);
      if (!same && ++bad <= 5) {
        ADD_FAILURE() << what << ": cell " << r << "," << c << " shows U+" << std::hex
                      << static_cast<std::uint32_t>(Glyph(cell)) << " fg " << Index(cell.fg, 7)
                      << " bold " << cell.attrs.bold << " bg " << Index(cell.bg, 0) << " blink "
                      << cell.attrs.blink << ", grid has " << int{want.ch} << " attr "
                      << int{want.attr};
      }
    }
  }
  const VTermPos cur = t.Cursor();
  EXPECT_EQ(cur.row + 1, g.row) << what;
  EXPECT_EQ(cur.col + 1, g.col) << what;
  return bad;
}

void Mutate(Grid& g, std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto byte = [&pick] { return static_cast<std::uint8_t>(pick(0, 255)); };
  switch (pick(0, 5)) {
    case 0:  // scattered cells
      for (int n = pick(1, 40); n > 0; --n)
        g.At(pick(1, kRows), pick(1, kCols)) = Cell{byte(), byte()};
      break;
    case 1:  // a rectangle in one colour
      GridFill(g, pick(1, kCols), pick(1, kRows), pick(1, kCols), pick(1, kRows), byte());
      break;
    case 2: {  // a run of text over row ends, the last cell of the screen included
      std::uint8_t text[300];
      for (auto& b : text) b = byte();
      GridWrite(g, pick(1, kCols), pick(20, kRows), byte(), text, pick(1, 300));
      break;
    }
    case 3:  // the same character, new attributes: only colours change
      for (int c = pick(1, kCols); c <= kCols; ++c) g.At(kRows, c).attr = byte();
      break;
    case 4:  // everything
      for (auto& line : g.cells)
        for (auto& cell : line) cell = Cell{byte(), byte()};
      break;
    default:  // nothing but the cursor
      break;
  }
  g.row = pick(1, kRows);
  g.col = pick(1, kCols);
}

TEST(RenderVterm, RandomFrameSequences) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Term t;
    std::mt19937 rng(seed);
    Grid last, now;
    for (int frame = 0; frame < 150; ++frame) {
      const bool full = frame == 0 || frame % 37 == 0;
      if (full && frame > 0) t.Feed("\x1b[1;31;45mnoise\x1b[7;7H");  // a disturbed terminal
      Mutate(now, rng);
      t.Feed(RenderFrame(last, now, full));
      last = now;
      if (Compare(t, now, "seed " + std::to_string(seed) + " frame " + std::to_string(frame)) > 0)
        return;
      ASSERT_EQ(t.scrolledOff, 0) << "the terminal scrolled, seed " << seed << " frame " << frame;
    }
  }
}

TEST(RenderVterm, LastCellOfTheScreenNeverScrolls) {
  Term t;
  Grid last, now;
  t.Feed(RenderFrame(last, now, true));
  for (int i = 0; i < 4; ++i) {
    now.At(25, 80) = Cell{static_cast<std::uint8_t>('a' + i), 0x70};
    now.At(25, 79) = Cell{static_cast<std::uint8_t>('A' + i), 0x1E};
    now.At(1, 1) = Cell{static_cast<std::uint8_t>('0' + i), 0x07};
    now.row = 25;
    now.col = 80;
    t.Feed(RenderFrame(last, now, false));
    last = now;
    EXPECT_EQ(Compare(t, now, "frame " + std::to_string(i)), 0);
  }
  EXPECT_EQ(t.scrolledOff, 0);
}

TEST(RenderVterm, LeaveEndsBelowTheScreen) {
  Term t;
  Grid g;
  const std::uint8_t text[] = "last line";
  GridWrite(g, 1, 10, 0x1E, text, 9);
  t.Feed(RenderFrame(g, g, true));
  t.Feed(RenderLeave(g));
  EXPECT_EQ(t.Cursor().row, 10);  // row 11, 0-based
  EXPECT_EQ(t.Cursor().col, 0);
  t.Feed("x");
  EXPECT_TRUE(Index(t.Cell(11, 1).fg, 7) == 7 && !t.Cell(11, 1).attrs.bold);  // colours were reset

  Term full;
  GridFill(g, 1, 24, 80, 25, 0x70);
  full.Feed(RenderFrame(g, g, true));
  full.Feed(RenderLeave(g));
  EXPECT_EQ(full.scrolledOff, 1);  // row 25 was used: one line up, the prompt below
  EXPECT_EQ(full.Cursor().row, kRows - 1);
  EXPECT_EQ(full.Cursor().col, 0);
  EXPECT_EQ(full.Cell(24, 1).bg.indexed.idx, 7);  // the status bar, moved up a row
}

// Door output (code page 437) with its bytes above 7Fh as UTF-8 and
// everything else, escapes and controls, left as it is.
std::string HighToUtf8(const std::string& s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80)
      out.push_back(c);
    else
      e2e::PutUtf8(out, e2e::Cp437Glyph(b));
  }
  return out;
}

TEST(RenderVterm, DoorOutputThroughDriverAndRendererMatchesTheTerminal) {
  // Kept off column 80: libvterm wraps late, a BBS terminal at once. Cursor
  // save and restore (ESC [ s, u) are left out: libvterm does not know them.
  const std::string door =
      "\x1b[0;1;37;40m\x1b[2J\x1b[1;1H"
      "\x1b[0;1;33;44m\xc9\xcd\xcd\xcd\xcd\xbb\r\n\xba Hi \xba\r\n\xc8\xcd\xcd\xcd\xcd\xbc"
      "\x1b[0;0;36;40m\x1b[5;16;HCoins:\x1b[0;1;32;40m 120"
      "\x1b[1;5;31;47m\x1b[7;3fBLINK\x1b[0;0;37;40m plain"
      "\x1b[10;10Hab\bc\tT\x1b[2A^\x1b[3C>\x1b[20;1H\x1b[0;1;35;42mmoved\x1b[4D<\n\rnext"
      "\x1b[12;1H0123456789\x1b[12;5H\x1b[0;0;30;46m\x1b[K"
      "\x1b[14;1H\xb0\xb1\xb2\xdb\xfe\xf9\xe1\x9b\xa0"
      "\x1b[22;70H\x1b[0;1;37;41mend";
  Grid g;
  GridClear(g, 0x07);
  AnsiState st;
  AnsiWrite(g, st, door);

  Term direct;
  direct.Feed(HighToUtf8(door));
  Term rendered;
  rendered.Feed(RenderFrame(g, g, true));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const VTermScreenCell a = direct.Cell(r, c), b = rendered.Cell(r, c);
      EXPECT_EQ(Glyph(a), Glyph(b)) << r << "," << c;
      EXPECT_EQ(Index(a.bg, 0), Index(b.bg, 0)) << r << "," << c;
      if (Glyph(a) != U' ') {
        EXPECT_EQ(Index(a.fg, 7), Index(b.fg, 7)) << r << "," << c;
        EXPECT_EQ(a.attrs.bold, b.attrs.bold) << r << "," << c;
        EXPECT_EQ(a.attrs.blink, b.attrs.blink) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(direct.Cursor().row, rendered.Cursor().row);
  EXPECT_EQ(direct.Cursor().col, rendered.Cursor().col);
}

// A terminal takes control bytes as controls; the driver shows them as the
// PC screen's glyphs, and the renderer draws those.
TEST(RenderVterm, ControlBytesShowAsGlyphs) {
  Grid g;
  GridClear(g, 0x07);
  AnsiState st;
  AnsiWrite(g, st,
            "\x1b[23;1H\x01\x02\x03\x04\x05\x06\x0b\x0e\x0f\x10\x11\x18\x19\x1c\x1d\x1e\x1f\x7f");
  Term t;
  t.Feed(RenderFrame(g, g, true));
  const std::u32string want = U"☺☻♥♦♣♠♂♫☼►◄↑↓∟↔▲▼⌂";
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(Glyph(t.Cell(23, static_cast<int>(i) + 1)), want[i]) << i;
  EXPECT_EQ(Glyph(t.Cell(23, static_cast<int>(want.size()) + 1)), U' ');
}

}  // namespace
}  // namespace lotrin::plat

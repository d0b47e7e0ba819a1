// The local screen's ANSI console driver. Bytes are taken one at a time by a
// three-phase parser (text, after ESC, inside CSI); a CSI's final byte picks
// its handler from a table. Parameters are capped in count and value, read
// through one accessor with a default and a minimum, and the cursor is
// clamped after every move, so no byte sequence can reach outside the grid.
#include "platform/ansi.h"

#include <algorithm>
#include <cstdint>

#include "common/ascii.h"
#include "common/colour.h"

namespace lotrin::plat {
namespace {

constexpr int kMaxParams = 16;
constexpr int kMaxValue = 9999;

// Parameter i, or def when absent or empty; values below lo become lo.
int Arg(const AnsiState& st, int i, int def, int lo) {
  if (i < 0 || i >= std::min(st.nparams, kMaxParams) || st.params[i] < 0) return def;
  return std::max(st.params[i], lo);
}

int ScrollBottom(const AnsiState& st) {
  return Clamp(st.scrollBottom, 1, kRows);
}

void ClampCursor(Grid& g) {
  g.row = Clamp(g.row, 1, kRows);
  g.col = Clamp(g.col, 1, kCols);
}

void UpdateAttr(AnsiState& st) {
  int fg = st.fg & 7, bg = st.bg & 7;
  if (st.reverse) std::swap(fg, bg);
  st.attr = AttrOf(Colour{static_cast<std::uint8_t>(fg + (st.bold ? 8 : 0)),
                          static_cast<std::uint8_t>(bg), st.blink});
}

void ResetColour(AnsiState& st) {
  st.fg = 7;
  st.bg = 0;
  st.bold = st.blink = st.reverse = false;
}

// LF: down one row; at the bottom of the scroll region the region scrolls.
// Below the region (status-bar rows) the cursor stops at row 25.
void LineFeed(Grid& g, const AnsiState& st) {
  const int bottom = ScrollBottom(st);
  if (g.row == bottom)
    GridScrollUp(g, 1, 1, kCols, bottom);
  else
    g.row = std::min(g.row + 1, kRows);
}

void PutGlyph(Grid& g, const AnsiState& st, std::uint8_t b) {
  g.At(g.row, g.col) = Cell{b, st.attr};
  if (++g.col > kCols) {  // a BBS terminal wraps at once
    g.col = 1;
    LineFeed(g, st);
  }
}

void Text(Grid& g, AnsiState& st, std::uint8_t b) {
  switch (b) {
    case 0: break;
    case ascii::kBell: ++st.bells; break;
    case ascii::kBackspace: g.col = std::max(g.col - 1, 1); break;
    case ascii::kTab: g.col = std::min(((g.col - 1) / 8 + 1) * 8 + 1, kCols); break;
    case ascii::kLineFeed: LineFeed(g, st); break;
    case ascii::kFormFeed: GridClear(g, st.attr); break;
    case ascii::kEnter: g.col = 1; break;
    case ascii::kEsc: st.phase = 1; break;
    default: PutGlyph(g, st, b); break;
  }
}

// --- CSI handlers ---

void CursorUp(Grid& g, AnsiState& st) {
  g.row -= Arg(st, 0, 1, 1);
}
void CursorDown(Grid& g, AnsiState& st) {
  g.row += Arg(st, 0, 1, 1);
}
void CursorForward(Grid& g, AnsiState& st) {
  g.col += Arg(st, 0, 1, 1);
}
void CursorBack(Grid& g, AnsiState& st) {
  g.col -= Arg(st, 0, 1, 1);
}

void CursorPosition(Grid& g, AnsiState& st) {
  g.row = Arg(st, 0, 1, 1);
  g.col = Arg(st, 1, 1, 1);
}

void SaveCursor(Grid& g, AnsiState& st) {
  st.savedRow = g.row;
  st.savedCol = g.col;
}

void RestoreCursor(Grid& g, AnsiState& st) {
  g.row = st.savedRow;
  g.col = st.savedCol;
}

void EraseDisplay(Grid& g, AnsiState& st) {
  switch (Arg(st, 0, 0, 0)) {
    case 0:
      GridClearEol(g, g.row, g.col, st.attr);
      GridFill(g, 1, g.row + 1, kCols, kRows, st.attr);
      break;
    case 1:
      GridFill(g, 1, 1, kCols, g.row - 1, st.attr);
      GridFill(g, 1, g.row, g.col, g.row, st.attr);
      break;
    case 2:
      GridClear(g, st.attr);  // homes the cursor, as ANSI.SYS does
      break;
    default: break;
  }
}

void EraseLine(Grid& g, AnsiState& st) {
  switch (Arg(st, 0, 0, 0)) {
    case 0: GridClearEol(g, g.row, g.col, st.attr); break;
    case 1: GridFill(g, 1, g.row, g.col, g.row, st.attr); break;
    case 2: GridClearEol(g, g.row, 1, st.attr); break;
    default: break;
  }
}

void SelectGraphic(Grid&, AnsiState& st) {
  const int n = std::min(st.nparams, kMaxParams);
  if (n == 0) ResetColour(st);
  for (int i = 0; i < n; ++i) {
    const int v = Arg(st, i, 0, 0);
    if (v >= 30 && v <= 37) {
      st.fg = static_cast<std::uint8_t>(AnsiToPc(v - 30));
    } else if (v >= 40 && v <= 47) {
      st.bg = static_cast<std::uint8_t>(AnsiToPc(v - 40));
    } else {
      switch (v) {
        case 0: ResetColour(st); break;
        case 1: st.bold = true; break;
        case 5:
        case 6: st.blink = true; break;
        case 7: st.reverse = true; break;
        case 22: st.bold = false; break;
        case 25: st.blink = false; break;
        case 27: st.reverse = false; break;
        case 39: st.fg = pc::kLightGrey; break;
        case 49: st.bg = pc::kBlack; break;
        default: break;  // not shown on this screen
      }
    }
  }
  UpdateAttr(st);
}

using CsiHandler = void (*)(Grid&, AnsiState&);
struct CsiEntry {
  char final;
  CsiHandler run;
};

constexpr CsiEntry kCsiTable[] = {
    {'A', CursorUp},       {'B', CursorDown},     {'C', CursorForward}, {'D', CursorBack},
    {'H', CursorPosition}, {'f', CursorPosition}, {'s', SaveCursor},    {'u', RestoreCursor},
    {'J', EraseDisplay},   {'K', EraseLine},      {'m', SelectGraphic},
};

void Dispatch(Grid& g, AnsiState& st, std::uint8_t final) {
  if (st.privateMarker || st.intermediate) return;
  for (const CsiEntry& e : kCsiTable) {
    if (e.final == static_cast<char>(final)) {
      e.run(g, st);
      ClampCursor(g);
      return;
    }
  }
}

void BeginCsi(AnsiState& st) {
  st.phase = 2;
  st.nparams = 0;
  st.paramStarted = false;
  st.privateMarker = false;
  st.intermediate = false;
  std::fill(std::begin(st.params), std::end(st.params), -1);
}

// Opens the next parameter slot; slots past the cap are counted once, not kept.
void OpenParam(AnsiState& st) {
  if (st.nparams <= kMaxParams) {
    if (st.nparams < kMaxParams) st.params[st.nparams] = -1;
    ++st.nparams;
  }
  st.paramStarted = true;
}

void Csi(Grid& g, AnsiState& st, std::uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (!st.paramStarted) OpenParam(st);
    const int i = st.nparams - 1;
    if (i < kMaxParams)
      st.params[i] = std::min(std::max(st.params[i], 0) * 10 + (b - '0'), kMaxValue);
  } else if (b == ';' || b == ':') {
    if (!st.paramStarted) OpenParam(st);  // the empty one before the separator
    OpenParam(st);
  } else if (b >= '<' && b <= '?') {
    st.privateMarker = true;
  } else if (b >= 0x20 && b <= 0x2F) {
    st.intermediate = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    st.phase = 0;
    Dispatch(g, st, b);
  } else if (b == ascii::kEsc) {
    st.phase = 1;  // a new sequence cuts this one off
  } else {
    st.phase = 0;  // not part of a sequence: the sequence is dropped, the byte shown
    Text(g, st, b);
  }
}

}  // namespace

void AnsiReset(AnsiState& st) {
  const int bottom = st.scrollBottom, bells = st.bells;
  st = AnsiState{};
  st.scrollBottom = bottom;
  st.bells = bells;
}

void AnsiWrite(Grid& g, AnsiState& st, std::string_view bytes) {
  ClampCursor(g);
  st.nparams = Clamp(st.nparams, 0, kMaxParams + 1);
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (st.phase) {
      case 1:
        if (b == '[')
          BeginCsi(st);
        else if (b != ascii::kEsc)  // a second ESC starts afresh
          st.phase = 0;             // ESC and the byte after it are both dropped
        break;
      case 2: Csi(g, st, b); break;
      default:
        st.phase = 0;
        Text(g, st, b);
        break;
    }
  }
}

}  // namespace lotrin::plat

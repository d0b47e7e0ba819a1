#include "console/output.h"

#include "common/ascii.h"
#include "common/bounded.h"
#include "common/text.h"
#include "console/console.h"
#include "door/doorinfo.h"

namespace lotrin {
namespace {

// Sends to the caller and shows locally, character by character as the
// rules say; the local side gets the text in one piece.
void Emit(Console& c, std::string_view text) {
  std::string local;
  local.reserve(text.size());
  for (char ch : text) {
    if (!c.door.LocalMode) {
      SendChar(c, static_cast<std::uint8_t>(ch));
      if (c.out.Snoop && ch != ascii::kBell) local += ch;
    } else {
      local += ch;
    }
  }
  if (!local.empty()) LocalWrite(c, local);
}

void ApplyColour(Console& c, Colour colour) {
  if (colour != c.out.Cur) {
    c.out.Cur = colour;
    SetColour(c, colour);
  }
}

void SendAll(Console& c, std::string_view bytes) {
  for (char ch : bytes) SendChar(c, static_cast<std::uint8_t>(ch));
}

}  // namespace

std::string ColourSequence(Colour colour) {
  int fg = colour.fg;
  char intensity = '0';
  if (fg > 7) {
    fg -= 8;
    intensity = '1';
  }
  std::string s = "\x1b[";
  if (colour.blink) {
    s += intensity;
    s += ";5";
  } else {
    s += "0;";
    s += intensity;
  }
  s += ";3";
  s += kPcToAnsiDigit[fg & 7];
  s += ";4";
  s += kPcToAnsiDigit[colour.bg & 7];
  s += 'm';
  return s;
}

std::string At(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + ";H";
}

void SetColour(Console& c, Colour colour) {
  if (c.door.GraphicsMode != Graphics::kColour) return;
  std::string seq = ColourSequence(colour);
  if (!c.door.LocalMode) SendAll(c, seq);
  LocalWrite(c, seq);
}

void PutString(Console& c, std::string_view text, LineEnd lineEnd, Colour colour) {
  std::string t(text);
  if (lineEnd == LineEnd::kCrLf) t = Cut255(t + "\r\n");
  Watchdog(c);
  ApplyColour(c, colour);
  Emit(c, t);
  Watchdog(c);
}

void PutLine(Console& c, Colour colour, std::string_view text) {
  PutString(c, text, LineEnd::kCrLf, colour);
  if (c.door.StatusBar) ScrollAboveStatus(c);
}

void PutText(Console& c, Colour colour, std::string_view text) {
  PutString(c, text, LineEnd::kNoCrLf, colour);
}

void LocalText(Console& c, Colour colour, std::string_view text) {
  SetColour(c, colour);
  LocalWrite(c, Cut255(std::string(text)));
  SetColour(c, c.out.Cur);
}

void LocalLine(Console& c, Colour colour, std::string_view text) {
  SetColour(c, colour);
  LocalWrite(c, Cut255(std::string(text) + "\r\n"));
  SetColour(c, c.out.Cur);
  if (c.door.StatusBar) ScrollAboveStatus(c);
}

void NewLine(Console& c) {
  if (!c.door.LocalMode) SendAll(c, "\r\n");
  if (c.out.Snoop || c.door.LocalMode) LocalWrite(c, "\r\n");
  if (c.door.StatusBar) ScrollAboveStatus(c);
}

void EraseChar(Console& c, char ch) {
  const char seq[3] = {'\b', ch, '\b'};
  if (!c.door.LocalMode) {
    Watchdog(c);
    SendAll(c, std::string_view(seq, 3));
  }
  LocalWrite(c, std::string_view(seq, 3));
}

namespace {

// The clear of both screens without the watchdog's look: ClearScreen looks
// around it, and a display-file line that holds a clear around the line.
void Clear(Console& c) {
  const bool ascii = c.door.GraphicsMode == Graphics::kAscii;
  if (!c.door.StatusBar) {
    if (!ascii) {
      // ANSI.SYS and BBS terminals home the cursor on the clear; xterm-like
      // terminals leave it where it was, so it is sent home as well.
      ApplyColour(c, {pc::kWhite, pc::kBlack});
      Emit(c, "\x1b[2J\x1b[H");
    } else {
      LocalClearScreen(c, 0x07);
      if (!c.door.LocalMode) SendChar(c, 12);
    }
    return;
  }
  // The bar keeps its rows on the sysop's screen only: the caller's whole
  // screen is cleared, and never through the local side. An ANSI caller
  // gets the clear and the home as above (a form feed moves xterm-like
  // terminals down a row instead of clearing them).
  if (!c.door.LocalMode) {
    SendAll(c, ascii ? "\f" : "\x1b[2J\x1b[H");
  }
  if (c.out.Snoop) {
    for (int row = 1; row <= 23; ++row) LocalClearEol(c, row, 1);
  }
  LocalGoto(c, 1, 1);
}

}  // namespace

void ClearScreen(Console& c) {
  Watchdog(c);
  Clear(c);
  Watchdog(c);
}

void GotoRowCol(Console& c, int row, int col) {
  if (row > 25 || col > 80 || c.door.GraphicsMode == Graphics::kAscii) return;
  PutText(c, c.out.Cur, "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void PutFileLine(Console& c, LineEnd lineEnd, Colour colour, std::string_view text) {
  std::string t(text);
  if (lineEnd == LineEnd::kCrLf) t = Cut255(t + "\r\n");
  Watchdog(c);
  ApplyColour(c, colour);
  std::size_t start = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == kEsc && i + 3 < t.size()) {
      if (UpperCase(std::string_view(t).substr(i + 1, 3)) == "[2J") {
        Emit(c, std::string_view(t).substr(start, i - start));
        start = i;
        for (std::size_t k = 0; k < 4; ++k) t[i + k] = '\0';
        Clear(c);
      }
    }
  }
  Emit(c, std::string_view(t).substr(start));
  if (!c.door.OutputBuffered) {
    while (!OutputReady(c)) FossilFlush(c);
  }
  Watchdog(c);
}

void ScrollAboveStatus(Console& c) {
  if (LocalRow(c) >= 24) {
    int col = LocalCol(c);
    ScrollUp(c, 1, 1, 80, 23);
    LocalGoto(c, 23, col);
  }
}

}  // namespace lotrin

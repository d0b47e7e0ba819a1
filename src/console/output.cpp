#include "console/output.h"

#include "bbslink/doorinfo.h"
#include "common/bounded.h"
#include "console/fossil.h"
#include "console/input.h"
#include "console/video.h"
#include "platform/files.h"

namespace lotrin {

ConsoleOutputState ConsoleOut;

namespace {

constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Sends to the caller and shows locally, character by character as the
// rules say; the local side gets the text in one piece.
void Emit(std::string_view text) {
  std::string local;
  local.reserve(text.size());
  for (char c : text) {
    if (!DoorInfo.LocalMode) {
      SendChar(static_cast<std::uint8_t>(c));
      if (ConsoleOut.Snoop && c != 7) local += c;
    } else {
      local += c;
    }
  }
  if (!local.empty()) LocalWrite(local);
}

void ApplyColor(int bg, int fg, int blink) {
  if (bg != ConsoleOut.CurBg || fg != ConsoleOut.CurFg || blink != ConsoleOut.CurBlink) {
    ConsoleOut.CurBg = static_cast<std::uint8_t>(bg);
    ConsoleOut.CurFg = static_cast<std::uint8_t>(fg);
    ConsoleOut.CurBlink = static_cast<std::uint8_t>(blink);
    Watchdog();
    SetColor(bg, fg, blink);
  }
}

}  // namespace

std::string ColorSequence(int bg, int fg, int blink) {
  char intensity = '0';
  if (fg > 7) {
    fg -= 8;
    intensity = '1';
  }
  std::string s = "\x1b[";
  if (blink == 1) {
    s += intensity;
    s += ";5";
  } else {
    s += "0;";
    s += intensity;
  }
  s += ";3";
  s += kAnsiDigit[fg & 7];
  s += ";4";
  s += kAnsiDigit[bg & 7];
  s += 'm';
  return s;
}

std::string At(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + ";H";
}

void SetColor(int bg, int fg, int blink) {
  if (DoorInfo.GraphicsMode != 1) return;
  std::string seq = ColorSequence(bg, fg, blink);
  if (!DoorInfo.LocalMode) {
    for (char c : seq) SendChar(static_cast<std::uint8_t>(c));
  }
  LocalWrite(seq);
}

void PutString(std::string_view text, std::string_view lineMode, int bg, int fg, int blink) {
  std::string t(text);
  if (lineMode.substr(0, 5) == "CrLf") t = Cut255(t + "\r\n");
  Watchdog();
  ApplyColor(bg, fg, blink);
  Emit(t);
  Watchdog();
}

void PutLine(int bg, int fg, int blink, std::string_view text) {
  PutString(text, "CrLf", bg, fg, blink);
  if (DoorInfo.StatusBar) ScrollAboveStatus();
}

void PutText(int bg, int fg, int blink, std::string_view text) {
  PutString(text, "NoCrLf", bg, fg, blink);
}

void LocalText(int bg, int fg, int blink, std::string_view text) {
  SetColor(bg, fg, blink);
  LocalWrite(Cut255(std::string(text)));
  SetColor(ConsoleOut.CurBg, ConsoleOut.CurFg, ConsoleOut.CurBlink);
}

void LocalLine(int bg, int fg, int blink, std::string_view text) {
  SetColor(bg, fg, blink);
  LocalWrite(Cut255(std::string(text) + "\r\n"));
  SetColor(ConsoleOut.CurBg, ConsoleOut.CurFg, ConsoleOut.CurBlink);
  if (DoorInfo.StatusBar) ScrollAboveStatus();
}

void NewLine() {
  if (!DoorInfo.LocalMode) {
    SendChar(13);
    SendChar(10);
  }
  if (ConsoleOut.Snoop || DoorInfo.LocalMode) LocalWrite("\r\n");
  if (DoorInfo.StatusBar) ScrollAboveStatus();
}

void EraseChar(char ch) {
  std::string seq{'\b', ch, '\b'};
  if (!DoorInfo.LocalMode) {
    Watchdog();
    for (char c : seq) SendChar(static_cast<std::uint8_t>(c));
  }
  LocalWrite(seq);
}

void ClearScreen() {
  const bool ascii = DoorInfo.GraphicsMode == 0;
  if (!DoorInfo.StatusBar) {
    if (!ascii) {
      PutText(0, 15, 0, "\x1b[2J");
    } else {
      LocalClearScreen(0x07);
      if (!DoorInfo.LocalMode) SendChar(12);
    }
    return;
  }
  if (!DoorInfo.LocalMode) SendChar(12);
  if (ConsoleOut.Snoop) {
    for (int row = 1; row <= 23; ++row) LocalClearEol(row, 1);
  }
  LocalGoto(1, 1);
}

void GotoRowCol(int row, int col) {
  if (row > 25 || col > 80 || DoorInfo.GraphicsMode == 0) return;
  PutText(ConsoleOut.CurBg, ConsoleOut.CurFg, ConsoleOut.CurBlink,
          "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void PutFileLine(int lineEnd, int bg, int fg, int blink, std::string_view text) {
  std::string t(text);
  if (lineEnd == 1) t = Cut255(t + "\r\n");
  Watchdog();
  ApplyColor(bg, fg, blink);
  std::size_t start = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == kEsc && i + 3 < t.size()) {
      std::string next = t.substr(i + 1, 3);
      for (char& c : next) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      if (next == "[2J") {
        Emit(std::string_view(t).substr(start, i - start));
        start = i;
        for (std::size_t k = 0; k < 4; ++k) t[i + k] = '\0';
        ClearScreen();
      }
    }
  }
  Emit(std::string_view(t).substr(start));
  if (!DoorInfo.OutputBuffered) {
    while (!OutputReady()) FossilFlush();
  }
  Watchdog();
}

void ScrollAboveStatus() {
  if (LocalRow() >= 24) {
    int col = LocalCol();
    ScrollUp(1, 1, 80, 23);
    LocalGoto(23, col);
  }
}

bool FileExists(std::string_view name) {
  std::string n(name.substr(0, 79));
  return plat::FileExists(n);
}

}  // namespace lotrin

// Everything the door shows goes through here: to the caller (unless in
// local mode) and to the local screen, with colour sequences only where the
// colour changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lotrin {

struct ConsoleOutputState {
  std::uint8_t CurBg = 0;
  std::uint8_t CurFg = 15;
  std::uint8_t CurBlink = 0;
  bool Snoop = true;
};

extern ConsoleOutputState ConsoleOut;

constexpr char kEsc = 27;

void PutLine(int bg, int fg, int blink, std::string_view text);
void PutText(int bg, int fg, int blink, std::string_view text);
void PutString(std::string_view text, std::string_view lineMode, int bg, int fg, int blink);
void LocalLine(int bg, int fg, int blink, std::string_view text);
void LocalText(int bg, int fg, int blink, std::string_view text);
void SetColor(int bg, int fg, int blink);
void NewLine();
void EraseChar(char ch);
void ClearScreen();
void GotoRowCol(int row, int col);
void PutFileLine(int lineEnd, int bg, int fg, int blink, std::string_view text);
void ScrollAboveStatus();
bool FileExists(std::string_view name);

// The ANSI colour sequence for a colour (as SetColor sends it).
std::string ColorSequence(int bg, int fg, int blink);
// ESC [ row ; col ; H, the cursor form of the game's own fields.
std::string At(int row, int col);

}  // namespace lotrin

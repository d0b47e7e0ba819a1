// Everything the door shows goes through here: to the caller (unless in
// local mode) and to the local screen, with colour sequences only where the
// colour changes. PutString and what is built on it, PutFileLine and
// ClearScreen run the watchdog before they write and again once they have;
// EraseChar before it sends. The pieces they write with never run it, so the
// watchdog ends no run halfway through an operation.
#pragma once

#include <string>
#include <string_view>

#include "common/colour.h"

namespace lotrin {

struct Console;

struct ConsoleOutputState {
  Colour Cur{pc::kWhite, pc::kBlack, false};  // the colour last sent
  bool Snoop = true;                          // the sysop sees what the caller sees
};

constexpr char kEsc = 27;

// Whether a piece of text ends its line: CrLf appends CR LF to it.
enum class LineEnd { kNoCrLf, kCrLf };

void PutLine(Console& c, Colour colour, std::string_view text);
void PutText(Console& c, Colour colour, std::string_view text);
void PutString(Console& c, std::string_view text, LineEnd lineEnd, Colour colour);
void LocalLine(Console& c, Colour colour, std::string_view text);
void LocalText(Console& c, Colour colour, std::string_view text);
void SetColour(Console& c, Colour colour);
void NewLine(Console& c);
void EraseChar(Console& c, char ch);
void ClearScreen(Console& c);
void GotoRowCol(Console& c, int row, int col);
void PutFileLine(Console& c, LineEnd lineEnd, Colour colour, std::string_view text);
void ScrollAboveStatus(Console& c);

// The ANSI colour sequence for a colour (as SetColour sends it).
std::string ColourSequence(Colour colour);
// ESC [ row ; col ; H, the cursor form of the game's own fields.
std::string At(int row, int col);

}  // namespace lotrin

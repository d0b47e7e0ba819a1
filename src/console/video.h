// The local screen: the 80 x 25 grid the door owns, our ANSI console driver
// that interprets everything written for the sysop into it, the sysop's
// terminal it is mirrored to, and the direct cell primitives the status bar
// and the scroll above it use. Rows 1-25, columns 1-80.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/colour.h"
#include "platform/ansi.h"
#include "platform/grid.h"
#include "platform/keys.h"
#include "platform/render.h"
#include "platform/sysop.h"

namespace lotrin {

struct Console;

// The pieces a frame is drawn with (code page 437 box characters): blanks,
// single lines, double lines, double sides with single rules, or single
// sides with double rules. Any other value draws every piece with that
// value's own character.
enum class FrameStyle : std::uint8_t { kBlank, kSingle, kDouble, kDoubleSides, kDoubleRules };

struct LocalScreenState {
  plat::Grid grid;
  plat::AnsiState ansi;
  plat::Grid shown;    // what the sysop's terminal shows once it has taken `unsent`
  bool drawn = false;  // the terminal has had a full frame
  // The part of the last frame the terminal has not taken yet (it is slow,
  // or nobody reads it). Nothing new is drawn before it has all gone: the
  // terminal is never more than one frame behind, and the frame after
  // brings it to the screen as it is by then.
  std::string unsent;
  plat::SysopTerm term;
  bool attached = false;        // a sysop console exists
  bool stderrForSysop = false;  // no console: sysop-only text goes to standard error
  plat::KeyDecoder keys;
  plat::View view;   // how much of the grid the sysop's terminal shows
  int termRows = 0;  // the terminal's own size when last looked at
  int termCols = 0;
  bool sizeUntold = false;  // no SIGWINCH comes for this terminal: waits look at its size
};

// Chooses the sysop's console once: SYSOP_TTY ("none" for no console), else
// standard input and output when `local` (the drop file names COM0 or is
// missing), else none.
void LocalOpen(Console& c, bool local);
// Restores the terminal's modes and leaves the screen tidy, giving a
// terminal that is slow to take it half a second at most.
void LocalClose(Console& c);

// Bytes for the local screen, through the ANSI driver.
void LocalWrite(Console& c, std::string_view bytes);
// The process's standard output for the sysop: into the local screen, and
// to standard error when there is no console (never onto the caller's line).
void StdOutWrite(Console& c, std::string_view bytes);
void StdOutLine(Console& c, std::string_view text);
// A line for the sysop on standard error when there is no console (and
// standard error is not the caller's line); nothing otherwise.
void SysopOnlyWithoutConsole(Console& c, std::string_view text);
// Puts the local cursor at the start of the first free row below what the
// local screen shows (scrolling when none is free), so that a report for the
// sysop never lands inside the game's screen.
void LocalBelowScreen(Console& c);
// Sysop-only text never goes to standard error when that is this file (the
// caller's line).
void LocalKeepStderrOff(Console& c, int fd);
// Mirrors changed cells to the sysop's terminal, never waiting for it:
// what it does not take now goes when it has room.
void LocalFlush(Console& c);
// The wait's descriptor for the sysop's terminal while it has some of its
// screen still to take: room there wakes the wait, whose flush sends more.
// Returns how many it added to fds (room for at most `room`).
int LocalOutputPollFds(Console& c, pollfd* fds, int room);
// Forces a full redraw of the sysop's terminal at the next flush.
void LocalInvalidate(Console& c);
// Lends the sysop's terminal to a shell until it exits: what the grid shows
// is drawn first, the terminal's own modes are back while the shell runs,
// and the whole screen is drawn again after. False without a console.
bool LocalRunShell(Console& c);

// Local keyboard.
bool LocalKeyPressed(Console& c);
std::uint8_t LocalReadKey(Console& c);
int LocalInputFd(Console& c);        // -1 when there is no keyboard
int LocalKeyDeadlineMs(Console& c);  // -1 or ms until a pending Esc resolves
// -1, or ms until the terminal's size must be looked at again (every flush
// looks at it) because no signal tells of a new one.
int LocalSizeDeadlineMs(Console& c);
void LocalTakeInput(Console& c);  // reads what the keyboard sent

// Direct cell primitives.
void VideoWrite(Console& c, int col, int row, std::uint8_t attr, std::string_view text);
void VideoWriteChars(Console& c, int col, int row, std::string_view text);
// The cells of a rectangle, row by row, and back (clipped to the screen).
std::vector<plat::Cell> SaveRect(Console& c, int x1, int y1, int x2, int y2);
void RestoreRect(Console& c, int x1, int y1, int x2, int y2, const std::vector<plat::Cell>& cells);
void MoveBlock(Console& c, int x1, int y1, int x2, int y2, int destX, int destY);
void ScrollUp(Console& c, int x1, int y1, int x2, int y2);
void FillRect(Console& c, int x1, int y1, int x2, int y2, Colour colour);
void DrawFrame(Console& c, int x1, int y1, int x2, int y2, Colour colour, FrameStyle style);
void DrawBox(Console& c, int x1, int y1, int x2, int y2, Colour colour, FrameStyle style);
int LocalRow(Console& c);
int LocalCol(Console& c);
void LocalGoto(Console& c, int row, int col);
void LocalClearEol(Console& c, int row, int col);
void LocalClearScreen(Console& c, std::uint8_t attr);

}  // namespace lotrin

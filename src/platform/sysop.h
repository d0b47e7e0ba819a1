// The sysop's terminal: opened once, its modes saved and put in raw mode,
// and restored on every end (also when the descriptor has died meanwhile).
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/fd.h"

namespace lotrin::plat {

struct SysopTerm {
  int inFd = -1;
  int outFd = -1;
  UniqueFd own;  // the terminal we opened (SYSOP_TTY); standard I/O is not ours
  bool isTty = false;
  bool saved = false;
  termios savedModes{};
  bool inputOpen = false;  // false after end of file or an error on input
};

// Uses the door's standard input and output.
bool SysopOpenStdio(SysopTerm& t);
// Opens a terminal device by path (read and write, not as controlling tty).
bool SysopOpenPath(SysopTerm& t, std::string_view path);
// Puts a terminal in raw mode (8 bits, no echo, no line editing, no signals).
void SysopRaw(SysopTerm& t);
// Restores the saved modes; tolerates a dead descriptor.
void SysopRestore(SysopTerm& t);
// The saved modes back for a while (a shell on the terminal), keeping it open;
// SysopRaw takes it again.
void SysopCooked(SysopTerm& t);
// The terminal's size; false when it has none to tell (not a terminal).
bool SysopSize(const SysopTerm& t, int& rows, int& cols);
// True for a terminal that is not this process's controlling terminal (a
// pane or pty of the sysop's own session): the kernel tells its new sizes
// (SIGWINCH) to its own foreground only, never to this process.
bool SysopResizeUntold(const SysopTerm& t);
// Writes all bytes, waiting for room when the terminal is slow (signals are
// seen at once). False on a dead terminal or one that takes nothing for 5 s
// (the sysop's screen is then given up, not the door).
bool SysopWrite(SysopTerm& t, std::string_view bytes);
// Reads what is there without waiting (a poll with no time-out first, for
// a terminal that blocks); empty when nothing. Marks the input closed on end
// of file or error.
std::string SysopReadAvailable(SysopTerm& t);

}  // namespace lotrin::plat

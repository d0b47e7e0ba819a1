// The sysop's terminal: opened once, its modes saved and put in raw mode,
// and restored on every end (also when the descriptor has died meanwhile).
// Output to it never waits: a terminal that nobody reads (an ssh session
// that froze) takes what it has room for, and whoever draws on it keeps or
// drops the rest.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/fd.h"

namespace lotrin::plat {

struct SysopTerm {
  int inFd = -1;
  int outFd = -1;  // the terminal itself: its modes and size, and what a shell gets
  UniqueFd own;    // the terminal we opened (SYSOP_TTY); standard I/O is not ours
  // Where the door's output goes (see SysopOutputNoWait): a descriptor of
  // our own that never blocks, or outFd written only as far as it has room.
  int writeFd = -1;
  UniqueFd writer;
  bool writeBySend = false;  // a socket: each send is told not to wait
  bool writeAfterPoll = false;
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
// Gives the door's output a way to the terminal that never waits. Standard
// output is shared with whoever started the door, so its flags stay as they
// are: a terminal or pipe is opened anew through /proc/self/fd for output of
// our own, non-blocking; a socket is sent to without waiting; a descriptor
// that cannot be opened anew (a pty's master side, a terminal the door's
// user may not open) is written only when poll says it has room, 256 bytes
// at a time: a serial terminal that says so has room for that, a pty that
// says so may take less and hold the rest of the piece until it is read. A
// file takes everything at once.
void SysopOutputNoWait(SysopTerm& t);
// Hands the terminal what it takes now, without waiting: how many bytes it
// took (a tty may take part), or -1 when it is gone.
long SysopWriteNow(SysopTerm& t, std::string_view bytes);
// Reads what is there without waiting (a poll with no time-out first, for
// a terminal that blocks); empty when nothing. Marks the input closed on end
// of file or error.
std::string SysopReadAvailable(SysopTerm& t);

}  // namespace lotrin::plat

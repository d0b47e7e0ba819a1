// A shell on a pseudo-terminal of the program's own making, for a terminal
// that is not at hand (one at the other end of a socket): the program
// relays the master's bytes itself. The shell is a session leader with the
// pty as its controlling terminal, so job control works and closing the
// master hangs up whatever still runs on it.
#pragma once

#include <sys/types.h>

#include "platform/fd.h"

namespace lotrin::plat {

struct PtyShell {
  UniqueFd master;  // non-blocking, close-on-exec
  pid_t pid = -1;
  UniqueFd pidfd;  // readable once the shell has ended (-1 on an old kernel)
};

// Starts the shell (ShellProgram) on a new pty of the given size.
bool PtyShellStart(PtyShell& s, int rows, int cols);
void PtySetSize(const PtyShell& s, int rows, int cols);
// True once the shell has ended (reaped); status as RunShell gives it.
bool PtyShellEnded(PtyShell& s, int& status);
// Hangs the shell up (and what runs on its terminal), reaps it within about
// two seconds (killed outright after that) and closes the master.
void PtyShellHangUp(PtyShell& s);

}  // namespace lotrin::plat

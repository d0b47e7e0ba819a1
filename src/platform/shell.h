// Running an interactive shell on a terminal while the program waits: the
// program named by COMSPEC if set, else SHELL, else /bin/sh. The wait sees
// signals at once, and whatever else the program watches meanwhile; a shell
// still running when the program ends is hung up.
#pragma once

#include <poll.h>

#include <string>

namespace lotrin::plat {

// What the program watches while it waits for the shell, besides signals:
// descriptors whose events wake the wait, and a look the program takes at
// each waking and at least every lookMs (-1: at events only). The look may
// end the program; the shell is then hung up on the way out.
struct ShellWatch {
  static constexpr int kMaxFds = 2;
  pollfd fds[kMaxFds] = {};
  int n = 0;
  int lookMs = -1;
  void (*look)(void* ctx, const pollfd* fds, int n) = nullptr;
  void* ctx = nullptr;
};

std::string ShellProgram();
// Runs the shell with the terminal (in and out) as its standard input,
// output and error and waits for it to end. A terminal becomes the shell's
// controlling terminal with the shell's process group in its foreground
// (job control works), unless it belongs to another session; the
// program's own process group, signal handling and the terminal's
// foreground are as before when it returns. Its exit status (127 when the
// program could not be run), or -1 when no process could be started.
int RunShell(int inFd, int outFd, const ShellWatch& watch = {});
// In a child that has already taken its terminal: the shell on fd as its
// standard input, output and error, with the signals a shell expects and
// nothing else of the program's. Never returns.
[[noreturn]] void ExecShellOn(int fd);

}  // namespace lotrin::plat

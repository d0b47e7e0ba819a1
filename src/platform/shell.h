// Running an interactive shell on a terminal while the program waits: the
// program named by COMSPEC if set, else SHELL, else /bin/sh. The wait sees
// signals at once; a shell still running when the program ends is hung up.
#pragma once

#include <string>

namespace lotrin::plat {

std::string ShellProgram();
// Runs the shell with the terminal (in and out) as its standard input,
// output and error and waits for it to end. Its exit status, or -1 when it
// could not be started.
int RunShell(int inFd, int outFd);

}  // namespace lotrin::plat

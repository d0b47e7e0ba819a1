// How the program ends. Every end goes through Halt: the installed exit
// procedure runs once, then the final restorers (terminal modes), then the
// process ends with the code. A run-time error is a Halt that also records
// its code and the place it was raised (source file path, line).
// Signals only set a flag; waits call the installed signal action at once.
#pragma once

#include <cstdint>

namespace lotrin::plat {

// A hook the program installs, called with the context it was given: the
// value it acts on (the platform knows nothing of it).
using Proc = void (*)(void* ctx);

struct RunErrorInfo {
  bool raised = false;
  bool handled = false;
  int code = 0;
  const char* file = nullptr;  // the source file, as __FILE__ names it
  std::uint16_t line = 0;
};

void SetExitProc(Proc p, void* ctx);
// Restorers run after the exit procedure on every end, also a nested one,
// the last installed first. Each (procedure and context) is installed once (again: nothing
// changes);
// one more than the program has room for ends it at once with a message.
void AddFinalRestorer(Proc p, void* ctx);

// Inside the exit procedure an end ends the process at once, but never with
// another code than an earlier end chose (a normal end has chosen none).
[[noreturn]] void Halt(int code);
[[noreturn]] void RunError(int code, const char* file, int line);
int ExitCode();
// The code the process ends with, for the exit procedure to set when a
// failure of its own is the run's first: one after a normal end.
void SetExitCode(int code);
RunErrorInfo& RunError();
bool Exiting();

// SIGINT, SIGHUP and SIGTERM are blocked outside waits and only set a flag;
// SIGPIPE is ignored. The action is called by the waits when a flag is seen.
// SIGWINCH (a terminal's new size) is blocked outside waits as well and
// only wakes the wait it arrives in; TakeResized tells of it.
void InstallSignals();
void SetSignalAction(void (*action)(void* ctx, int sig), void* ctx);
// The signal mask to use in ppoll (the three unblocked).
const void* WaitSigmask();
// Calls the signal action if a signal arrived.
void CheckSignals();
// True once for each time a SIGWINCH arrived (or waits, blocked) since the
// last call.
bool TakeResized();

}  // namespace lotrin::plat

#define LOTRIN_RUNERROR(code) ::lotrin::plat::RunError((code), __FILE__, __LINE__)

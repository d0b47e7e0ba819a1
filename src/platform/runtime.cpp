#include "platform/runtime.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace lotrin::plat {
namespace {

// How the process ends and what a signal does are the process's own: an
// end may come from any depth (a run-time error, a signal seen in a wait)
// and the C library's exit and the signal handlers have no value to be
// handed. So the hooks, the flags the handlers set and the end under way
// live here, once per process; the program's values reach the hooks only
// through the contexts it installed them with.
struct Hook {
  Proc run = nullptr;
  void* ctx = nullptr;
};
Hook gExitProc;
// Room for every restorer the program installs (the caller's line, the
// sysop's console, the spy socket, the shells), each once.
constexpr int kMaxRestorers = 8;
Hook gRestorers[kMaxRestorers] = {};
int gRestorerCount = 0;
bool gExiting = false;
int gExitCode = 0;
RunErrorInfo gRunError;
void (*gSignalAction)(void*, int) = nullptr;
void* gSignalContext = nullptr;
volatile sig_atomic_t gPendingSignal = 0;
volatile sig_atomic_t gResized = 0;
sigset_t gWaitMask;

void RunRestorers() {
  for (int i = gRestorerCount - 1; i >= 0; --i) gRestorers[i].run(gRestorers[i].ctx);
}

[[noreturn]] void Finish(int code) {
  std::fflush(nullptr);
  std::exit(code & 0xFF);
}

extern "C" void OnSignal(int sig) {
  if (gPendingSignal == 0 || sig == SIGINT) gPendingSignal = sig;
}

extern "C" void OnResize(int) {
  gResized = 1;
}

}  // namespace

void SetExitProc(Proc p, void* ctx) {
  gExitProc = {p, ctx};
}

void AddFinalRestorer(Proc p, void* ctx) {
  for (int i = 0; i < gRestorerCount; ++i) {
    if (gRestorers[i].run == p && gRestorers[i].ctx == ctx) return;
  }
  if (gRestorerCount == kMaxRestorers) {
    // A restorer left out would leave a terminal's modes or a shell behind
    // at the end: the program installs more than it has room for.
    std::fprintf(stderr, "lotrin: no room for another final restorer (%d installed)\n",
                 gRestorerCount);
    std::abort();
  }
  gRestorers[gRestorerCount++] = {p, ctx};
}

void Halt(int code) {
  if (gExiting) {
    // An end inside the exit procedure ends the process at once; the code
    // an earlier end chose stays.
    if (gExitCode == 0) gExitCode = code;
    RunRestorers();
    Finish(gExitCode);
  }
  gExiting = true;
  gExitCode = code;
  if (gExitProc.run) {
    const Hook p = gExitProc;
    gExitProc = {};
    p.run(p.ctx);
  }
  RunRestorers();
  Finish(gExitCode);
}

void RunError(int code, const char* file, int line) {
  if (!gExiting) {
    gRunError.raised = true;
    gRunError.code = code;
    gRunError.file = file;
    gRunError.line = static_cast<std::uint16_t>(line);
  }
  Halt(code);
}

int ExitCode() {
  return gExitCode;
}
void SetExitCode(int code) {
  gExitCode = code;
}
RunErrorInfo& RunError() {
  return gRunError;
}
bool Exiting() {
  return gExiting;
}

void InstallSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction winch {};
  winch.sa_handler = OnResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
  // A file-size limit makes a write fail (EFBIG) instead of ending the
  // door in the middle of a file step: the step fails as a full disk does.
  sigaction(SIGXFSZ, &ign, nullptr);

  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGWINCH);
  sigprocmask(SIG_BLOCK, &block, &gWaitMask);
  sigdelset(&gWaitMask, SIGINT);
  sigdelset(&gWaitMask, SIGHUP);
  sigdelset(&gWaitMask, SIGTERM);
  sigdelset(&gWaitMask, SIGWINCH);
}

void SetSignalAction(void (*action)(void* ctx, int sig), void* ctx) {
  gSignalAction = action;
  gSignalContext = ctx;
}

const void* WaitSigmask() {
  return &gWaitMask;
}

void CheckSignals() {
  // A signal may be pending while blocked: look without waiting.
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    if (sigismember(&pending, SIGINT) || sigismember(&pending, SIGHUP) ||
        sigismember(&pending, SIGTERM)) {
      struct timespec zero {};
      sigset_t all;
      sigemptyset(&all);
      sigaddset(&all, SIGINT);
      sigaddset(&all, SIGHUP);
      sigaddset(&all, SIGTERM);
      int sig = sigtimedwait(&all, nullptr, &zero);
      if (sig > 0) OnSignal(sig);
    }
  }
  int sig = gPendingSignal;
  if (sig != 0 && gSignalAction && !gExiting) {
    gPendingSignal = 0;
    gSignalAction(gSignalContext, sig);
  }
}

bool TakeResized() {
  // One that arrived outside a wait is still pending, blocked: take it now.
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGWINCH)) {
    struct timespec zero {};
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    if (sigtimedwait(&winch, nullptr, &zero) == SIGWINCH) gResized = 1;
  }
  const bool resized = gResized != 0;
  gResized = 0;
  return resized;
}

}  // namespace lotrin::plat

// The shell gets the terminal as a login would give it: its own process
// group in the foreground of the terminal, the terminal as its controlling
// terminal, so that job control works. Two cases:
// - The terminal is the program's own controlling terminal (local mode):
//   the shell gets a new process group in the program's session and the
//   foreground; the program takes the foreground back afterwards.
// - Any other terminal: a small keeper process (a fork of the program that
//   runs none of its code) starts a new session, takes the terminal as its
//   controlling terminal and runs the shell in a process group of its own
//   in the foreground. When the shell ends, the keeper gives the terminal
//   up before it ends itself: a session leader that ends with its terminal
//   hangs a real terminal up (a virtual console, a serial line), and the
//   program still draws on it. A terminal that is another session's stays
//   so: the shell then runs without job control.
// While the shell runs the program is not in the terminal's foreground, so
// it ignores SIGTTOU until it has taken the foreground back (changing the
// terminal's modes from the background would stop it).
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/fd.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin::plat {
namespace {

// What the program's end needs to hang a shell up and take the terminal
// back: the end runs HangUpShell from the process's table of restorers,
// which reaches no value of the caller, so these are the process's.
pid_t gChild = -1;       // what the program waits for: the shell, or its keeper
pid_t gShell = -1;       // the shell itself (its process group has its number)
int gTerm = -1;          // the terminal lent, while the program is out of its foreground
pid_t gForeground = -1;  // the terminal's foreground group before, to give back
struct sigaction gOldTtou {};
bool gTtouIgnored = false;

// The program's own signal handling back, and the terminal's foreground.
void TakeTerminalBack() {
  if (gTerm >= 0 && gForeground > 0) static_cast<void>(tcsetpgrp(gTerm, gForeground));
  gTerm = -1;
  gForeground = -1;
  if (gTtouIgnored) sigaction(SIGTTOU, &gOldTtou, nullptr);
  gTtouIgnored = false;
}

// A shell left behind by an end of the program in the middle of its wait:
// hung up, with what runs in its group, and its keeper with it.
void HangUpShell(void*) {
  for (pid_t p : {gShell, gChild}) {
    if (p <= 0) continue;
    static_cast<void>(kill(-p, SIGHUP));
    static_cast<void>(kill(p, SIGHUP));
    static_cast<void>(kill(-p, SIGCONT));  // a stopped one sees its hang-up
  }
  gShell = gChild = -1;
  TakeTerminalBack();
}

// Reaps the child; true once it has ended.
bool Reaped(pid_t pid, int& status) {
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      status = -1;
      return true;  // not ours any more: nothing left to wait for
    }
    return false;
  }
}

// In a child: the shell's standard descriptors, the signals a shell expects
// (not the program's), then the program. Never returns.
[[noreturn]] void ExecShell(int inFd, int outFd, const char* program, char* const argv[]) {
  if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) _exit(127);
  // Nothing else of the program's: not the caller's line, nor its files.
  static_cast<void>(close_range(3, ~0U, 0));
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig :
       {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGWINCH, SIGTTOU, SIGTTIN, SIGTSTP, SIGXFSZ})
    sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvp(program, argv);
  _exit(127);
}

// In the child of a terminal's own process group: leader of a new group in
// the foreground (SIGTTOU is still ignored here).
void Foreground(int fd) {
  setpgid(0, 0);
  static_cast<void>(tcsetpgrp(fd, getpid()));
}

// Closes every descriptor but three (the keeper holds nothing of the
// program's while the shell runs: not the caller's line, nor its files).
void CloseAllBut(int a, int b, int c) {
  int keep[3] = {a, b, c};
  std::sort(keep, keep + 3);
  unsigned from = 0;
  for (int fd : keep) {
    if (fd < 0) continue;
    const auto u = static_cast<unsigned>(fd);
    if (u > from) static_cast<void>(close_range(from, u - 1, 0));
    from = u + 1;
  }
  static_cast<void>(close_range(from, ~0U, 0));
}

// The shell's number for the program (a pipe takes a few bytes whole; a
// program that has gone reads nothing).
void Tell(int fd, pid_t pid) {
  while (write(fd, &pid, sizeof pid) < 0 && errno == EINTR) {
  }
}

// The keeper (see above): reports the shell's number on `report`, waits for
// it and ends with its status. Never returns.
[[noreturn]] void Keeper(int inFd, int outFd, int report, const char* program, char* const argv[]) {
  CloseAllBut(inFd, outFd, report);
  setsid();
  if (ioctl(inFd, TIOCSCTTY, 0) != 0) {
    // Another session's terminal: the shell runs here, without job control.
    const pid_t self = getpid();
    Tell(report, self);
    close(report);
    ExecShell(inFd, outFd, program, argv);
  }
  const pid_t shell = fork();
  if (shell == 0) {
    close(report);
    Foreground(inFd);
    ExecShell(inFd, outFd, program, argv);
  }
  if (shell < 0) _exit(127);
  setpgid(shell, shell);
  static_cast<void>(tcsetpgrp(inFd, shell));
  Tell(report, shell);
  close(report);
  // The program's signals are not this process's: a hang-up ends it at once.
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigaddset(&hup, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &hup, nullptr);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(shell, &status, 0);
  } while (r < 0 && errno == EINTR);
  // The terminal is given up while this session still holds it, so that it
  // is not hung up; what is left in its foreground group (the shell's) is
  // told as a hang-up would tell it, this process is not.
  signal(SIGHUP, SIG_IGN);
  static_cast<void>(ioctl(inFd, TIOCNOTTY));
  if (r < 0) _exit(127);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return "/bin/sh";
}

int RunShell(int inFd, int outFd, const ShellWatch& watch) {
  if (inFd < 0 || outFd < 0) return -1;
  const std::string program = ShellProgram();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const bool tty = isatty(inFd) == 1;
  // Our own controlling terminal answers with our session; any other errs.
  const bool own = tty && tcgetsid(inFd) == getsid(0);

  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  if (tty) {
    gTtouIgnored = sigaction(SIGTTOU, &ign, &gOldTtou) == 0;
    gTerm = own ? inFd : -1;
    gForeground = own ? tcgetpgrp(inFd) : -1;
  }
  AddFinalRestorer(HangUpShell, nullptr);

  int report[2] = {-1, -1};
  if (tty && !own && pipe2(report, O_CLOEXEC) != 0) {
    TakeTerminalBack();
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (own) {
      Foreground(inFd);
      ExecShell(inFd, outFd, program.c_str(), argv);
    }
    if (tty) {
      close(report[0]);
      Keeper(inFd, outFd, report[1], program.c_str(), argv);
    }
    setsid();  // no terminal: at least none of the program's (the caller's line)
    ExecShell(inFd, outFd, program.c_str(), argv);
  }
  if (report[1] >= 0) close(report[1]);
  UniqueFd reported(report[0]);
  if (pid < 0) {
    TakeTerminalBack();
    return -1;
  }
  gChild = pid;
  gShell = pid;
  if (own) {
    setpgid(pid, pid);  // either side may come first
    static_cast<void>(tcsetpgrp(inFd, pid));
  }
  if (reported.Valid()) {
    // The keeper tells at once (or ends, and the pipe with it).
    pid_t shell = -1;
    ssize_t n;
    do {
      n = read(reported.Get(), &shell, sizeof shell);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof shell) && shell > 0) gShell = shell;
  }

  int status = 0;
  UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  const int watched = std::clamp(watch.n, 0, ShellWatch::kMaxFds);
  while (!Reaped(pid, status)) {
    pollfd fds[1 + ShellWatch::kMaxFds];
    int n = 0;
    if (pidfd.Valid()) fds[n++] = pollfd{pidfd.Get(), POLLIN, 0};
    const int first = n;
    for (int i = 0; i < watched; ++i) fds[n++] = watch.fds[i];
    int timeout = watch.lookMs;
    if (!pidfd.Valid()) {
      // Without pidfd: look again now and then.
      timeout = timeout < 0 ? 200 : std::min(timeout, 200);
    }
    WaitReady(fds, n, timeout);
    if (watch.look != nullptr) watch.look(watch.ctx, fds + first, watched);
  }
  gChild = gShell = -1;
  TakeTerminalBack();
  if (status < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ExecShellOn(int fd) {
  const std::string program = ShellProgram();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ExecShell(fd, fd, program.c_str(), argv);
}

}  // namespace lotrin::plat

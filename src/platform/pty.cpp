#include "platform/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "platform/wait.h"

namespace lotrin::plat {
namespace {

// A shell the program's end must hang up: HangUpAtEnd runs from the
// process's table of restorers, which reaches no PtyShell.
pid_t gRunning = -1;

void HangUpAtEnd(void*) {
  if (gRunning > 0) {
    static_cast<void>(kill(-gRunning, SIGHUP));
    static_cast<void>(kill(-gRunning, SIGCONT));
  }
  gRunning = -1;
}

winsize Size(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows > 0 && rows < 1000 ? rows : 25);
  ws.ws_col = static_cast<unsigned short>(cols > 0 && cols < 1000 ? cols : 80);
  return ws;
}

}  // namespace

bool PtyShellStart(PtyShell& s, int rows, int cols) {
  s = PtyShell{};
  int master = -1, slave = -1;
  winsize ws = Size(rows, cols);
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
  s.master.Reset(master);
  UniqueFd slaveFd(slave);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  AddFinalRestorer(HangUpAtEnd, nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    s.master.Reset();
    return false;
  }
  if (pid == 0) {
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(127);
    ExecShellOn(slave);
  }
  s.pid = pid;
  gRunning = pid;
  s.pidfd.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  return true;
}

void PtySetSize(const PtyShell& s, int rows, int cols) {
  winsize ws = Size(rows, cols);
  if (s.master.Valid()) static_cast<void>(ioctl(s.master.Get(), TIOCSWINSZ, &ws));
}

bool PtyShellEnded(PtyShell& s, int& status) {
  if (s.pid <= 0) return true;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(s.pid, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  status = r < 0 ? -1 : (WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
  if (gRunning == s.pid) gRunning = -1;
  s.pid = -1;
  return true;
}

void PtyShellHangUp(PtyShell& s) {
  if (s.pid > 0) {
    static_cast<void>(kill(-s.pid, SIGHUP));
    static_cast<void>(kill(-s.pid, SIGCONT));
  }
  s.master.Reset();  // the pty's hang-up for anything that ignored the signal
  int status = 0;
  const std::int64_t end = MonotonicMs() + 2000;
  while (!PtyShellEnded(s, status)) {
    const std::int64_t left = end - MonotonicMs();
    if (left <= 0) {
      static_cast<void>(kill(-s.pid, SIGKILL));
      static_cast<void>(kill(s.pid, SIGKILL));
      pid_t r;
      do {
        r = waitpid(s.pid, &status, 0);
      } while (r < 0 && errno == EINTR);
      if (gRunning == s.pid) gRunning = -1;
      s.pid = -1;
      break;
    }
    if (s.pidfd.Valid()) {
      pollfd p{s.pidfd.Get(), POLLIN, 0};
      WaitReady(&p, 1, static_cast<int>(left));
    } else {
      WaitReady(nullptr, 0, 50);
    }
  }
  s.pidfd.Reset();
}

}  // namespace lotrin::plat

#include "platform/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fd.h"
#include "platform/runtime.h"
#include "platform/wait.h"

extern char** environ;

namespace lotrin::plat {
namespace {

pid_t gShell = -1;
bool gRestorerAdded = false;

// A shell left behind by an end of the program in the middle of its wait.
void HangUpShell() {
  if (gShell > 0) static_cast<void>(kill(gShell, SIGHUP));
  gShell = -1;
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

}  // namespace

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return "/bin/sh";
}

int RunShell(int inFd, int outFd) {
  if (inFd < 0 || outFd < 0) return -1;
  const std::string program = ShellProgram();
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&files, inFd, 0);
  posix_spawn_file_actions_adddup2(&files, outFd, 1);
  posix_spawn_file_actions_adddup2(&files, outFd, 2);
  // The shell gets the signals a shell expects, not the program's.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT, SIGXFSZ}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &files, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  gShell = pid;
  if (!gRestorerAdded) AddFinalRestorer(HangUpShell);
  gRestorerAdded = true;

  int status = 0;
  UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  while (!Reaped(pid, status)) {
    if (pidfd.Valid()) {
      pollfd p{pidfd.Get(), POLLIN, 0};
      WaitQuiet(&p, 1, -1);
    } else {
      WaitQuiet(nullptr, 0, 200);  // a kernel without pidfd: look again now and then
    }
  }
  gShell = -1;
  if (status < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace lotrin::plat

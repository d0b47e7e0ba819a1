#include "installed.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef LOTRIN_BUILD_DIR
#error "LOTRIN_BUILD_DIR must name the build tree"
#endif
#ifndef LOTRIN_SOURCE_DIR
#error "LOTRIN_SOURCE_DIR must name the source tree"
#endif
#ifndef LOTRIN_CMAKE
#error "LOTRIN_CMAKE must name cmake"
#endif

namespace lotrin::install {
namespace {

using Clock = std::chrono::steady_clock;

std::string Errno() {
  return std::strerror(errno);
}

}  // namespace

Installed Layout(const std::string& prefix) {
  Installed in;
  in.prefix = prefix;
  in.bin = prefix + "/bin";
  in.sbin = prefix + "/sbin";
  in.doorDir = prefix + "/libexec/lotrin";
  in.door = in.doorDir + "/lotrin";
  in.wrapper = in.bin + "/lotrin-door";
  in.serial = in.sbin + "/lotrin-serial";
  in.man = prefix + "/share/man";
  return in;
}

Installed Install(const std::string& prefix) {
  Installed in = Layout(prefix);
  std::string log = prefix + ".install.log";
  Result r = RunProgram({LOTRIN_CMAKE, "--install", LOTRIN_BUILD_DIR, "--prefix", prefix},
                        BaseEnv("/"), "/", 60000);
  EXPECT_EQ(r.status, 0) << "cmake --install " << LOTRIN_BUILD_DIR << " --prefix " << prefix
                         << ":\n"
                         << r.output;
  return in;
}

EnvList BaseEnv(const std::string& home, const EnvList& extra) {
  const char* path = std::getenv("PATH");
  EnvList env = {
      {"PATH", (path != nullptr && *path != '\0') ? path : "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", home},
      {"TERM", "xterm-256color"},
      {"TZ", "UTC"},
      {"LANG", "C.UTF-8"},
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
  e2e::OverlayEnv(env, extra);
  return env;
}

pid_t Spawn(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
            const std::string& outFile, const std::vector<std::pair<int, int>>& keep) {
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);
  std::string out = outFile.empty() ? "/dev/null" : outFile;

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << Errno();
    return -1;
  }
  if (pid == 0) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(s, SIG_DFL);
    // Descriptors to keep go above the ones the child uses first, then to
    // their places.
    std::vector<std::pair<int, int>> moved;
    for (const auto& [from, to] : keep) {
      int high = fcntl(from, F_DUPFD_CLOEXEC, 100);
      if (high < 0) _exit(125);
      moved.emplace_back(high, to);
    }
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(o, 2) < 0) _exit(125);
    // Nothing else of the test's reaches the child: a descriptor left open
    // by chance would look like a handle the BBS passed down.
    for (int fd = 3; fd < 1024; ++fd) {
      bool keepIt = false;
      for (const auto& m : moved) keepIt = keepIt || m.first == fd;
      if (!keepIt) close(fd);
    }
    for (const auto& [high, to] : moved) {
      if (dup2(high, to) < 0) _exit(125);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  setpgid(pid, pid);
  return pid;
}

int WaitChild(pid_t pid, int timeoutMs) {
  if (pid <= 0) return -1;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "process " << pid << " still runs after " << timeoutMs << " ms; killed";
      StopChild(pid);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void StopChild(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

Result RunProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                  int timeoutMs, const std::vector<std::pair<int, int>>& keep) {
  char templ[] = "/tmp/lotrin-run-XXXXXX";
  int fd = mkstemp(templ);
  Result r;
  if (fd < 0) {
    ADD_FAILURE() << "mkstemp: " << Errno();
    return r;
  }
  close(fd);
  r.status = WaitChild(Spawn(argv, env, cwd, templ, keep), timeoutMs);
  std::ifstream f(templ, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  r.output = ss.str();
  unlink(templ);
  return r;
}

std::vector<int> FreePorts(int n) {
  // Every socket stays bound until all are picked: a port just closed may
  // be handed out again at once.
  std::vector<int> sockets, ports;
  for (int i = 0; i < n; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
      ADD_FAILURE() << "socket: " << Errno();
      break;
    }
    sockets.push_back(s);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      ports.push_back(ntohs(a.sin_port));
    } else {
      ADD_FAILURE() << "bind 127.0.0.1:0: " << Errno();
      break;
    }
  }
  for (int s : sockets) close(s);
  ports.resize(static_cast<std::size_t>(n), 0);
  return ports;
}

int FreePort() {
  return FreePorts(1).front();
}

bool WaitListening(int port, int timeoutMs) {
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    std::ifstream f("/proc/net/tcp");
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream ls(line);
      std::string slot, local, remote, state;
      ls >> slot >> local >> remote >> state;
      if (local == want && state == "0A") return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool WaitPath(const std::string& path, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (e2e::Exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string Sample(const std::string& rel) {
  return e2e::ReadFile(std::string(LOTRIN_SOURCE_DIR) + "/samples/" + rel);
}

std::string LineOf(const std::string& bytes, std::size_t n) {
  std::vector<std::string> lines = e2e::Lines(bytes);
  return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
}

bool AllLineEnds(const std::string& bytes, bool crlf) {
  if (bytes.empty() || bytes.back() != '\n') return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    bool cr = i > 0 && bytes[i - 1] == '\r';
    if (cr != crlf) return false;
  }
  return true;
}

}  // namespace lotrin::install

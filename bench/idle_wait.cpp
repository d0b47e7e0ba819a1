// Starts the door at its menu on a pty and leaves it waiting for a key, then
// reports the door's CPU time and wake-ups over the wait. An idle door must
// use well under 1% of the wall time.
//
//   idle_wait [seconds]   (default 12; at least 10)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Copy(const std::string& from, const std::string& to) {
  std::ofstream out(to, std::ios::binary);
  out << Slurp(from);
}

struct Usage {
  double cpuSeconds = 0;
  long wakeups = 0;
};

Usage Sample(pid_t pid) {
  Usage u;
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) stime = std::atol(f.c_str());
  }
  u.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      u.wakeups += std::atol(line.substr(line.find(':') + 1).c_str());
    }
  }
  return u;
}

// Reads what the door sends until it has been quiet for quietMs.
std::size_t Drain(int master, int quietMs) {
  std::size_t total = 0;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) return total;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

// The door's resident memory in kB from /proc/PID/status: all of it, and
// the part that is its own (anonymous: heap and stack) rather than mapped
// files (the program and the shared libraries).
struct Memory {
  long rss = -1, anon = -1, file = -1;
};

Memory Resident(pid_t pid) {
  Memory m;
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return m;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long v = 0;
    if (std::sscanf(line, "VmRSS: %ld", &v) == 1) m.rss = v;
    if (std::sscanf(line, "RssAnon: %ld", &v) == 1) m.anon = v;
    if (std::sscanf(line, "RssFile: %ld", &v) == 1) m.file = v;
  }
  std::fclose(f);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 12;
  if (seconds < 10) seconds = 10;
  char tmpl[] = "/tmp/lotrin-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string root = tmpl;
  std::string door = root + "/door/", node = root + "/node/";
  mkdir(door.c_str(), 0755);
  mkdir(node.c_str(), 0755);
  Copy(LOTRIN_BINARY, door + "lotrin");
  chmod((door + "lotrin").c_str(), 0755);
  for (const char* f : {"Lotrin.ANS", "Lotrin.ASC", "Lotrin.Hlp", "Lotrin.DTE"}) {
    Copy(std::string(LOTRIN_SOURCE_DIR) + "/data/" + f, door + f);
  }
  for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS"}) {
    Copy(std::string(LOTRIN_SOURCE_DIR) + "/samples/node/" + f, node + f);
  }
  winsize ws{25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    if (chdir(node.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl((door + "lotrin").c_str(), "lotrin", "2", "60", "20", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::size_t painted = Drain(master, 2500);
  Usage before = Sample(pid);
  auto t0 = std::chrono::steady_clock::now();
  // Keep reading (the door may redraw nothing while idle) for the whole wait.
  std::size_t idleBytes = 0;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(seconds)) {
    idleBytes += Drain(master, 500);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Usage after = Sample(pid);
  const Memory mem = Resident(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  std::string rm = "rm -rf '" + root + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());

  double cpu = after.cpuSeconds - before.cpuSeconds;
  double pct = 100.0 * cpu / wall;
  std::printf("screen painted with %zu bytes; idle for %.1f s of wall time\n", painted, wall);
  std::printf("door CPU time while idle: %.3f s (%.3f%% of wall time)\n", cpu, pct);
  std::printf("door wake-ups while idle: %ld (%.2f per second)\n", after.wakeups - before.wakeups,
              static_cast<double>(after.wakeups - before.wakeups) / wall);
  std::printf("bytes sent while idle: %zu\n", idleBytes);
  std::printf("door resident while idle: %ld kB (%ld kB its own, %ld kB mapped files)\n", mem.rss,
              mem.anon, mem.file);
  std::printf("%s: CPU time %s 1%% of the wall time\n", pct < 1.0 ? "PASS" : "FAIL",
              pct < 1.0 ? "under" : "NOT under");
  return pct < 1.0 ? 0 : 1;
}

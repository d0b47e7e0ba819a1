// Starts the door at its menu on a pty and leaves it waiting for a key, then
// reports the door's CPU time and wake-ups over the wait and what it keeps
// resident at the end of it. An idle door must use well under 1% of the wall
// time and keep at most 1900 kB resident.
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
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// What an idle door may keep resident, all mappings together.
constexpr long kResidentGoalKb = 1900;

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

// The door's resident memory in kB, read from /proc/PID/smaps mapping by
// mapping: all of it, the pages of mapped files (the program, the C library,
// the dynamic loader) and the anonymous ones (heap, stack, written data).
struct Memory {
  long rss = -1, file = 0, anon = 0;
  long door = 0, libc = 0, loader = 0, otherFiles = 0;  // file-backed, by mapping
  long heap = 0, stack = 0, otherAnon = 0;              // anonymous, by mapping
};

// Which mapping a line of smaps names: the last field when it is a path or
// [heap]/[stack]/[vdso]; empty for an anonymous mapping.
std::string MappingName(const char* line) {
  std::istringstream fields(line);
  std::string f, name;
  for (int i = 0; fields >> f; ++i) {
    if (i >= 5) name = name.empty() ? f : name + " " + f;
  }
  return name;
}

Memory Resident(pid_t pid, const std::string& doorPath) {
  Memory m;
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/smaps").c_str(), "r");
  if (f == nullptr) return m;
  m.rss = 0;
  std::string name;
  long rss = 0;
  char line[4096];
  auto add = [&](long anon) {
    const long file = rss - anon;
    m.rss += rss;
    m.file += file;
    m.anon += anon;
    const std::string base = name.substr(name.rfind('/') + 1);
    if (name == doorPath) {
      m.door += file;
    } else if (base.rfind("libc.so", 0) == 0) {
      m.libc += file;
    } else if (base.rfind("ld-linux", 0) == 0) {
      m.loader += file;
    } else {
      m.otherFiles += file;
    }
    if (name == "[heap]") {
      m.heap += anon;
    } else if (name == "[stack]") {
      m.stack += anon;
    } else {
      m.otherAnon += anon;
    }
  };
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long v = 0;
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, ':') != nullptr &&
        std::strncmp(line, "VmFlags", 7) != 0) {
      name = MappingName(line);
    } else if (std::sscanf(line, "Rss: %ld", &v) == 1) {
      rss = v;
    } else if (std::sscanf(line, "Anonymous: %ld", &v) == 1) {
      add(v);
    }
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
  const Memory mem = Resident(pid, door + "lotrin");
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
  std::printf("door resident while idle: %ld kB\n", mem.rss);
  std::printf("  mapped files: %ld kB (the door %ld kB, libc %ld kB, ld.so %ld kB, other %ld kB)\n",
              mem.file, mem.door, mem.libc, mem.loader, mem.otherFiles);
  std::printf("  anonymous:    %ld kB (heap %ld kB, stack %ld kB, other %ld kB)\n", mem.anon,
              mem.heap, mem.stack, mem.otherAnon);
  const bool cpuOk = pct < 1.0;
  const bool memOk = mem.rss >= 0 && mem.rss <= kResidentGoalKb;
  std::printf("%s: CPU time %s 1%% of the wall time\n", cpuOk ? "PASS" : "FAIL",
              cpuOk ? "under" : "NOT under");
  std::printf("%s: resident memory %s %ld kB\n", memOk ? "PASS" : "FAIL",
              memOk ? "within" : "NOT within", kResidentGoalKb);
  return cpuOk && memOk ? 0 : 1;
}

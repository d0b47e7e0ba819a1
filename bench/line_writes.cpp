// Counts the system calls that carry the door's output to a remote caller.
// The door runs under strace for a caller on a socket pair (standard input
// and output, DORINFO port COM1); this program plays the caller: it reads
// the line and types P, a stake of 5 and Under when the prompts appear, then
// quits. The writes to the caller's socket are split at the points where the
// door waited for a key: (1) painting the game screen, from the start to the
// parked menu cursor, (2) one turn, from P to the menu again. Output is
// queued and handed to the kernel in large writes, so painting the screen
// must take fewer than 10 writes.
//
//   line_writes [--keep]   (--keep leaves the scratch directory and the log)
//
// Exit code 0, or 1 when painting takes 10 writes or more or the run could
// not be measured.
#include <fcntl.h>
#include <poll.h>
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
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPaintLimit = 10;         // writes at which painting the screen fails
const char kParked[] = "\x1b[21;48;H";  // the cursor waits at the menu key

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

bool WriteWhole(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0;
}

bool CopyFile(const std::string& from, const std::string& to, mode_t mode = 0644) {
  std::string bytes;
  return ReadWhole(from, bytes) && WriteWhole(to, bytes, mode);
}

void PutWord(std::string& rec, std::size_t at, int v) {
  rec[at] = static_cast<char>(v & 0xFF);
  rec[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutPascal(std::string& rec, std::size_t at, const std::string& s) {
  rec[at] = static_cast<char>(s.size());
  rec.replace(at + 1, s.size(), s);
}

// An EXITINFO.BBS record (RemoteAccess 2.00 size): user name, 15 minutes
// used of a 60-minute limit, next event "00:00".
std::string ExitInfoRecord() {
  std::string rec(2363, '\0');
  PutPascal(rec, 241, "Jane Doe");
  PutWord(rec, 721, 15);
  PutPascal(rec, 1258, "00:00");
  PutWord(rec, 1293, 60);
  return rec;
}

const char kDorinfo[] =
    "LOTRIN BENCH BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nDOE\r\n"
    "Springfield\r\n1\r\n100\r\n60\r\n";

// The caller's side of the line.
struct Caller {
  int fd = -1;
  std::string raw;  // every byte received, in order
  bool ended = false;
};

using Clock = std::chrono::steady_clock;

// Reads what is there, waiting at most ms; false once the line has ended.
bool ReadSome(Caller& c, int ms) {
  if (c.ended) return false;
  pollfd p{c.fd, POLLIN, 0};
  int r = poll(&p, 1, ms);
  if (r < 0 && errno != EINTR) {
    std::perror("poll");
    c.ended = true;
    return false;
  }
  if (r <= 0) return true;
  char buf[8192];
  ssize_t n = read(c.fd, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    c.ended = true;
    return false;
  }
  c.raw.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Reads until done(raw from `from` on) holds, the line ends, or the deadline.
template <typename Done>
bool ReadUntil(Caller& c, std::size_t from, Done done, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done(c.raw.substr(from))) return true;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !ReadSome(c, static_cast<int>(left))) return done(c.raw.substr(from));
  }
}

bool Has(const std::string& s, const char* text) {
  return s.find(text) != std::string::npos;
}
bool AtMenu(const std::string& s) {
  return s.size() >= sizeof kParked - 1 &&
         s.compare(s.size() - (sizeof kParked - 1), std::string::npos, kParked) == 0;
}

bool SendKeys(Caller& c, const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(c.fd, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The writes the traced door made to the descriptor `target` (as strace -y
// names it, "socket:[inode]"), in order: their results (bytes written, or
// negative for a failed call).
std::vector<long> LineWrites(const std::string& log, const std::string& target) {
  std::vector<long> results;
  std::map<std::string, bool> pending;  // pid -> its unfinished call writes to the line
  std::istringstream in(log);
  std::string line;
  auto result = [](const std::string& l) {
    std::size_t eq = l.rfind(") = ");
    return eq == std::string::npos ? -1L : std::strtol(l.c_str() + eq + 4, nullptr, 10);
  };
  while (std::getline(in, line)) {
    std::size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    std::size_t at = line.find_first_not_of(' ', sp);
    if (at == std::string::npos) continue;
    std::string pid = line.substr(0, sp);
    std::string call = line.substr(at);
    if (call.rfind("<... ", 0) == 0) {  // "<... write resumed>) = n"
      auto it = pending.find(pid);
      if (it != pending.end()) {
        if (it->second) results.push_back(result(call));
        pending.erase(it);
      }
      continue;
    }
    bool ours = false;
    for (const char* name : {"write(", "writev(", "sendto(", "sendmsg("}) {
      if (call.rfind(name, 0) == 0) {
        std::size_t open = call.find('<');
        std::size_t comma = call.find(',');
        ours = open != std::string::npos && open < comma &&
               call.compare(open + 1, target.size(), target) == 0;
      }
    }
    if (call.find("<unfinished ...>") != std::string::npos) {
      pending[pid] = ours;
    } else if (ours) {
      results.push_back(result(call));
    }
  }
  return results;
}

struct Phase {
  const char* name;
  std::size_t bytesSeen = 0;  // received by the caller
  long writes = 0;
  long failed = 0;
  long bytesWritten = 0;
  bool splitInsideWrite = false;
};

int Fail(const char* what) {
  std::printf("FAIL: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
  signal(SIGPIPE, SIG_IGN);
  char tmpl[] = "/tmp/lotrin-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return Fail("no scratch directory");
  const std::string root = tmpl;
  const std::string door = root + "/door/", node = root + "/node/", log = root + "/strace.log";
  if (mkdir(door.c_str(), 0755) != 0 || mkdir(node.c_str(), 0755) != 0)
    return Fail("no scratch directory");
  bool files = CopyFile(LOTRIN_BINARY, door + "lotrin", 0755);
  for (const char* f : {"Lotrin.ANS", "Lotrin.ASC", "Lotrin.Hlp", "Lotrin.DTE"}) {
    files = CopyFile(std::string(LOTRIN_SOURCE_DIR) + "/data/" + f, door + f) && files;
  }
  files = WriteWhole(node + "DORINFO1.DEF", kDorinfo) && files;
  files = WriteWhole(node + "EXITINFO.BBS", ExitInfoRecord()) && files;
  if (!files) return Fail("could not set up the scratch node");

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return Fail("socketpair");
  struct stat st {};
  if (fstat(sv[1], &st) != 0) return Fail("fstat on the door's end of the line");
  const std::string target = "socket:[" + std::to_string(st.st_ino) + "]";

  const std::string errFile = root + "/stderr";
  pid_t pid = fork();
  if (pid < 0) return Fail("fork");
  if (pid == 0) {
    setpgid(0, 0);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || chdir(node.c_str()) != 0 || dup2(sv[1], 0) < 0 || dup2(sv[1], 1) < 0 ||
        dup2(err, 2) < 0) {
      _exit(127);
    }
    setenv("FOSSIL_COM1", "stdio", 1);
    const std::string prog = door + "lotrin";
    execlp("strace", "strace", "-f", "-y", "-e", "trace=write,writev,sendto,sendmsg", "-o",
           log.c_str(), prog.c_str(), "2", "60", "20", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  close(sv[1]);
  Caller caller;
  caller.fd = sv[0];

  // (1) The screen: the door waits at the menu with its cursor parked.
  Phase paint{"paint the game screen"}, turn{"one turn (P, stake, bet)"}, rest{"quit and closing"};
  bool ok = ReadUntil(
      caller, 0, [](const std::string& s) { return Has(s, "Player: ") && AtMenu(s); }, 30000);
  paint.bytesSeen = caller.raw.size();
  // (2) One turn.
  const std::size_t turnFrom = caller.raw.size();
  ok = ok && SendKeys(caller, "p") &&
       ReadUntil(
           caller, turnFrom,
           [](const std::string& s) { return Has(s, "Enter number of coins to wager"); }, 10000) &&
       SendKeys(caller, "5\r") &&
       ReadUntil(
           caller, turnFrom, [](const std::string& s) { return Has(s, "Betting on"); }, 10000) &&
       SendKeys(caller, "u") &&
       ReadUntil(
           caller, turnFrom,
           [](const std::string& s) {
             return (Has(s, "Paying") || Has(s, "You Lose!")) && AtMenu(s);
           },
           10000);
  turn.bytesSeen = caller.raw.size() - turnFrom;
  // Quit and read to the end of the line.
  const std::size_t restFrom = caller.raw.size();
  ok = ok && SendKeys(caller, "q") &&
       ReadUntil(
           caller, restFrom, [](const std::string& s) { return Has(s, "Are you sure?"); }, 10000) &&
       SendKeys(caller, "y");
  ReadUntil(
      caller, restFrom, [&](const std::string&) { return caller.ended; }, 30000);
  rest.bytesSeen = caller.raw.size() - restFrom;
  close(caller.fd);
  if (!caller.ended) kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  std::string traced;
  if (!ReadWhole(log, traced) || traced.empty()) ok = false;
  std::vector<long> writes = LineWrites(traced, target);
  long total = 0;
  Phase* phases[] = {&paint, &turn, &rest};
  std::size_t bound = 0, p = 0;
  for (long n : writes) {
    Phase* ph = phases[p];
    ++ph->writes;
    if (n < 0) {
      ++ph->failed;
      continue;
    }
    ph->bytesWritten += n;
    total += n;
    if (p < 2 && static_cast<std::size_t>(total) >= bound + ph->bytesSeen) {
      ph->splitInsideWrite = static_cast<std::size_t>(total) > bound + ph->bytesSeen;
      bound += ph->bytesSeen;
      ++p;
    }
  }

  std::printf(
      "writes to the caller's line (%s), strace -f -e trace=write,writev,sendto,sendmsg\n\n",
      target.c_str());
  std::printf("%-28s %8s %8s %10s %22s\n", "", "writes", "bytes", "per write",
              "one write per byte");
  for (Phase* ph : phases) {
    double per = ph->writes > 0
                     ? static_cast<double>(ph->bytesWritten) / static_cast<double>(ph->writes)
                     : 0;
    std::printf("%-28s %8ld %8ld %10.0f %22ld\n", ph->name, ph->writes, ph->bytesWritten, per,
                ph->bytesWritten);
    if (ph->failed > 0) std::printf("  (%ld of them failed)\n", ph->failed);
    if (ph->splitInsideWrite) std::printf("  (a write went on past the caller's key wait)\n");
  }
  std::printf("\nreceived by the caller: %zu + %zu + %zu bytes; written: %ld bytes\n",
              paint.bytesSeen, turn.bytesSeen, rest.bytesSeen, total);

  if (keep) {
    std::printf("kept %s\n", root.c_str());
  } else {
    std::string rm = "rm -rf '" + root + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());
  }
  if (!ok) return Fail("the door did not reach the menu, play the turn and end (see --keep)");
  if (static_cast<std::size_t>(total) != caller.raw.size())
    return Fail("the log does not account for every byte");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail("the door did not end with exit code 0");
  bool pass = paint.writes < kPaintLimit;
  std::printf("%s: painting the screen took %ld writes (limit: fewer than %d)\n",
              pass ? "PASS" : "FAIL", paint.writes, kPaintLimit);
  return pass ? 0 : 1;
}

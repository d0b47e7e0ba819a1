// lotrin-spy: the sysop's console of a running Lotrin door, from any
// terminal. Lists the doors that offer it and attaches to one: the caller's
// screen as the door's local screen shows it (status bar included), and the
// sysop's keys sent to the door. Ctrl-] detaches; the door plays on.
#include <dirent.h>
#include <glob.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/spy.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/spywire.h"
#include "platform/sysop.h"
#include "platform/unixsock.h"
#include "platform/wait.h"

namespace lotrin::spy {
namespace {

constexpr char kDetach = 0x1d;  // Ctrl-]

struct Found {
  std::string path;
  std::string tag;  // "node01"
  long pid = 0;
};

void FindIn(const std::string& dir, std::vector<Found>& found) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    Found f;
    if (!plat::WireSocketNameOf(e->d_name, f.tag, f.pid)) continue;
    // A door killed outright leaves its socket; the next door removes it.
    if (kill(static_cast<pid_t>(f.pid), 0) != 0 && errno == ESRCH) continue;
    f.path = dir + "/" + e->d_name;
    found.push_back(std::move(f));
  }
  closedir(d);
}

// The doors of this user; for root, those of every user.
std::vector<Found> FindDoors() {
  std::vector<std::string> dirs{SpyDir()};
  if (geteuid() == 0 && std::getenv("LOTRIN_SPY_DIR") == nullptr) {
    for (const char* pattern : {"/run/user/*/lotrin", "/tmp/lotrin-*"}) {
      glob_t g{};
      if (glob(pattern, GLOB_ONLYDIR, nullptr, &g) == 0) {
        for (std::size_t i = 0; i < g.gl_pathc; ++i) dirs.emplace_back(g.gl_pathv[i]);
      }
      globfree(&g);
    }
  }
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  std::vector<Found> found;
  for (const std::string& d : dirs) FindIn(d, found);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.tag < b.tag || (a.tag == b.tag && a.pid < b.pid);
  });
  return found;
}

std::string NodeOf(const Found& f) {
  return f.tag.rfind("node", 0) == 0 ? f.tag.substr(4) : f.tag;
}

void List(const std::vector<Found>& found) {
  for (const Found& f : found) {
    std::printf("node %s  pid %ld  %s\n", NodeOf(f).c_str(), f.pid, f.path.c_str());
  }
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: lotrin-spy [-l] [NODE | SOCKET]\n"
               "  NODE    the node number of a running door\n"
               "  SOCKET  the path of a door's socket\n"
               "  -l      list the running doors and attach to none\n"
               "Without NODE or SOCKET: the running doors are listed, and when there is\n"
               "only one, lotrin-spy attaches to it. Ctrl-] detaches.\n");
}

// One attached session.
struct Session {
  bool quit = false;  // a signal, or a terminal that takes no more
  plat::UniqueFd sock;
  plat::SysopTerm term;
  plat::KeyDecoder keys;
  plat::WireReader in;
  plat::Grid shown, now;
  bool haveScreen = false;
  bool drawn = false;
  bool shell = false;
  bool sysop = false;
  plat::View view;
  int termRows = plat::kRows, termCols = plat::kCols;
  std::string node;
  std::vector<std::string> notices;
  bool doorClosed = false;  // a send failed: the door has closed the connection
};

void SendToDoor(Session& s, plat::Wire type, std::string_view body) {
  std::string msg;
  plat::WireAppend(msg, type, body);
  // What the door sent before it closed (a refusal, its end) is still to
  // be read: the loop reads it and ends.
  if (!plat::WriteAll(s.sock.Get(), msg, 5000)) s.doorClosed = true;
}

// The terminal's size: what of the grid it shows, and the door is told
// (a shell for this spy gets it).
void TakeSize(Session& s, bool tell) {
  int rows = plat::kRows, cols = plat::kCols;
  if (!plat::SysopSize(s.term, rows, cols)) rows = plat::kRows, cols = plat::kCols;
  s.termRows = rows;
  s.termCols = cols;
  s.view = plat::View{std::min(rows, plat::kRows), std::min(cols, plat::kCols)};
  if (tell) SendToDoor(s, plat::Wire::kSize, plat::WireSize(rows, cols));
}

// Below the screen, where the terminal has a row to spare: whose keys these
// are and how to leave.
std::string SpyLine(const Session& s) {
  if (s.termRows <= plat::kRows) return "";
  std::string text = "lotrin-spy: node " + s.node +
                     (s.sysop ? ", the sysop's keys" : ", watching only") + ". Ctrl-] detaches.";
  if (!s.notices.empty()) text += " " + s.notices.back();
  if (static_cast<int>(text.size()) > s.view.cols)
    text.resize(static_cast<std::size_t>(s.view.cols));
  return "\x1b[" + std::to_string(plat::kRows + 1) + ";1H\x1b[0m\x1b[2K" + text + "\x1b[" +
         std::to_string(plat::Clamp(s.now.row, 1, plat::kRows)) + ";" +
         std::to_string(plat::Clamp(s.now.col, 1, s.view.cols)) + "H";
}

void Draw(Session& s) {
  if (!s.haveScreen || s.shell) return;
  const bool full = !s.drawn;
  std::string frame = plat::RenderFrame(s.shown, s.now, full, s.view);
  if (full) frame = "\x1b[0m\x1b[2J" + frame + SpyLine(s);
  if (!plat::WriteAll(1, frame, 5000)) s.quit = true;
  s.shown = s.now;
  s.drawn = true;
}

// Keys from the terminal: Ctrl-] detaches; in a shell the bytes go as they
// are, else decoded into the door's key codes. False once detached.
bool FromTerminal(Session& s, const std::string& bytes) {
  const std::size_t stop = bytes.find(kDetach);
  const std::string part = bytes.substr(0, stop);
  if (!part.empty()) {
    if (s.shell) {
      SendToDoor(s, plat::Wire::kRaw, part);
    } else {
      plat::KeysFeed(s.keys, part, plat::MonotonicMs());
    }
  }
  return stop == std::string::npos;
}

void SendKeys(Session& s) {
  plat::KeysTimeout(s.keys, plat::MonotonicMs());
  if (s.keys.out.empty()) return;
  std::string k(s.keys.out.begin(), s.keys.out.end());
  s.keys.out.clear();
  SendToDoor(s, plat::Wire::kKeys, k);
}

// What the door sent; false once it has closed.
bool FromDoor(Session& s) {
  char buf[65536];
  const long n = plat::ReadNow(s.sock.Get(), buf, sizeof buf);
  if (n < 0) return false;
  plat::WireFeed(s.in, std::string_view(buf, static_cast<std::size_t>(n)));
  plat::WireMessage m;
  bool newScreen = false;
  while (plat::WireNext(s.in, m)) {
    switch (m.type) {
      case plat::Wire::kScreen:
        if (plat::WireScreen(m.body, s.now)) newScreen = s.haveScreen = true;
        break;
      case plat::Wire::kNotice:
        s.notices.push_back(m.body);
        s.drawn = false;
        break;
      case plat::Wire::kRole:
        s.sysop = m.body == std::string(1, '\1');
        s.drawn = false;
        break;
      case plat::Wire::kShellBegin:
        Draw(s);  // what the door showed before the shell, as the sysop's console has it
        s.shell = true;
        break;
      case plat::Wire::kShellOutput:
        if (!plat::WriteAll(1, m.body, 5000)) s.quit = true;
        break;
      case plat::Wire::kShellEnd:
        s.shell = false;
        s.drawn = false;
        break;
      default: break;
    }
  }
  if (newScreen || !s.drawn) Draw(s);
  return true;
}

// The signal action: the session it was installed with ends.
void OnSignal(void* session, int) {
  static_cast<Session*>(session)->quit = true;
}

int Attach(const std::string& path, const std::string& node) {
  Session s;
  s.node = node;
  s.sock.Reset(plat::ConnectLocal(path));
  if (!s.sock.Valid()) {
    std::fprintf(stderr, "lotrin-spy: cannot connect to %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (!plat::SysopOpenStdio(s.term) || !s.term.isTty) {
    std::fprintf(stderr, "lotrin-spy: standard input is not a terminal\n");
    return 1;
  }
  plat::InstallSignals();
  plat::SetSignalAction(OnSignal, &s);
  plat::SysopRaw(s.term);
  TakeSize(s, true);
  const bool small = s.view.rows < plat::kRows || s.view.cols < plat::kCols;
  if (small) {
    // Told as the door's own console tells it; the bottom rows (the status
    // bar keeps its place) and the left columns are shown.
    static_cast<void>(
        plat::WriteAll(1, "lotrin-spy: this terminal is " + std::to_string(s.view.cols) + "x" +
                              std::to_string(s.view.rows) +
                              "; the door's screen is 80x25, so part of it is not shown.\r\n"));
  }
  bool detached = false, ended = false;
  while (!s.quit) {
    pollfd fds[2] = {{s.term.inFd, POLLIN, 0}, {s.sock.Get(), POLLIN, 0}};
    const int nfds = s.term.inputOpen ? 2 : 1;
    pollfd* p = s.term.inputOpen ? fds : fds + 1;
    plat::WaitReady(p, nfds, plat::KeysDeadline(s.keys, plat::MonotonicMs()));
    if (s.quit) break;
    if (plat::TakeResized()) {
      TakeSize(s, true);
      s.drawn = false;
      Draw(s);
    }
    if (s.term.inputOpen && fds[0].revents != 0) {
      const std::string bytes = plat::SysopReadAvailable(s.term);
      if (!FromTerminal(s, bytes)) detached = true;
    }
    SendKeys(s);
    if (detached) break;
    if ((fds[1].revents != 0 || s.doorClosed) && !FromDoor(s)) {
      ended = true;
      break;
    }
    if (s.doorClosed) {
      static_cast<void>(FromDoor(s));
      ended = true;
      break;
    }
    if (!s.term.inputOpen && s.keys.out.empty()) break;  // nobody at the keyboard any more
  }
  if (s.drawn) static_cast<void>(plat::WriteAll(1, plat::RenderLeave(s.now, s.view) + "\x1b[J"));
  plat::SysopRestore(s.term);
  for (const std::string& n : s.notices) std::fprintf(stderr, "lotrin-spy: %s\n", n.c_str());
  if (small && s.haveScreen) {
    std::fprintf(
        stderr,
        "lotrin-spy: this terminal is %dx%d; the door's screen is 80x25, so part of it was "
        "not shown.\n",
        s.view.cols, s.view.rows);
  }
  if (ended && !s.haveScreen) return 1;  // refused
  if (ended) std::fprintf(stderr, "lotrin-spy: the door on node %s has ended.\n", node.c_str());
  if (detached) std::fprintf(stderr, "lotrin-spy: detached from node %s.\n", node.c_str());
  return 0;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 3 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool listOnly = false;
  std::string what;
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      return 0;
    }
    if (a == "-l") {
      listOnly = true;
    } else if (!a.empty() && a[0] != '-' && what.empty()) {
      what = a;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (what.find('/') != std::string::npos) {
    const std::string name = what.substr(what.rfind('/') + 1);
    Found f;
    if (!plat::WireSocketNameOf(name, f.tag, f.pid)) f.tag = name;
    return Attach(what, NodeOf(f));
  }
  std::vector<Found> found = FindDoors();
  if (!what.empty()) {
    if (!AllDigits(what)) {
      Usage(stderr);
      return 2;
    }
    std::string tag = what;
    while (tag.size() < 2) tag.insert(tag.begin(), '0');
    std::erase_if(found, [&](const Found& f) { return NodeOf(f) != tag; });
    if (found.empty()) {
      std::fprintf(stderr, "lotrin-spy: no door is running on node %s (looked in %s)\n",
                   tag.c_str(), SpyDir().c_str());
      return 1;
    }
  }
  if (found.empty()) {
    std::fprintf(stderr, "lotrin-spy: no door is running (looked in %s)\n", SpyDir().c_str());
    return 1;
  }
  if (listOnly || found.size() > 1) {
    List(found);
    if (!listOnly)
      std::fprintf(stderr, "lotrin-spy: more than one; name the SOCKET to attach to\n");
    return listOnly ? 0 : 1;
  }
  return Attach(found.front().path, NodeOf(found.front()));
}

}  // namespace lotrin::spy

int main(int argc, char** argv) {
  return lotrin::spy::Main(argc, argv);
}

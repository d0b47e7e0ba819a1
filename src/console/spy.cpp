#include "console/spy.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/ascii.h"
#include "common/scancodes.h"
#include "common/text.h"
#include "console/console.h"
#include "console/spy_internal.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "platform/runtime.h"
#include "platform/unixsock.h"

namespace lotrin {
namespace {

constexpr std::size_t kMaxKeys = 64;  // keys of the sysop's spy waiting for the door

void Role(SpyPeer& p) {
  plat::WireAppend(p.out, plat::Wire::kRole, std::string(1, p.keys ? '\1' : '\0'));
}

bool SameScreen(const plat::Grid& a, const plat::Grid& b) {
  return a.row == b.row && a.col == b.col && a.cells == b.cells;
}

}  // namespace

namespace spy_internal {

void Notice(SpyPeer& p, std::string_view text) {
  plat::WireAppend(p.out, plat::Wire::kNotice, text);
}

bool SendPending(SpyPeer& p) {
  if (p.out.empty()) return true;
  const long n = plat::SendNow(p.fd.Get(), p.out);
  if (n < 0) return false;
  p.out.erase(0, static_cast<std::size_t>(n));
  return true;
}

SpyPeer* KeysPeer(Console& c) {
  for (SpyPeer& p : c.spy.peers) {
    if (p.fd.Valid() && p.keys) return &p;
  }
  return nullptr;
}

void Drop(Console& c, SpyPeer& p) {
  const bool hadKeys = p.keys;
  p = SpyPeer{};
  DebugLine(c.door, "Spy detached");
  if (!hadKeys) return;
  if (c.spy.chatBySpy && !c.door.SysopKeys && c.spy.keys.size() < kMaxKeys) {
    c.spy.keys.push_back(ascii::kEsc);
  }
  c.spy.chatBySpy = false;
  for (SpyPeer& q : c.spy.peers) {
    if (!q.fd.Valid()) continue;
    q.keys = true;
    Role(q);
    Notice(q, "You have the sysop's keys now.");
    if (!SendPending(q)) Drop(c, q);
    break;
  }
}

}  // namespace spy_internal

using namespace spy_internal;

namespace {

void Accept(Console& c) {
  for (int i = 0; i < kMaxSpies + 1; ++i) {
    plat::UniqueFd fd(plat::AcceptLocal(c.spy.listen.Get()));
    if (!fd.Valid()) return;
    uid_t uid = 0;
    if (!plat::PeerUid(fd.Get(), uid) || !plat::PeerMayConnect(uid, geteuid())) {
      std::string bye;
      plat::WireAppend(bye, plat::Wire::kNotice, "Only the door's own user may watch this node.");
      static_cast<void>(plat::SendNow(fd.Get(), bye));
      DebugLine(c.door, "Spy refused: user " + std::to_string(uid));
      continue;
    }
    SpyPeer* slot = nullptr;
    for (SpyPeer& p : c.spy.peers) {
      if (!p.fd.Valid()) {
        slot = &p;
        break;
      }
    }
    if (slot == nullptr && c.spy.peers.size() < kMaxSpies) slot = &c.spy.peers.emplace_back();
    if (slot == nullptr) {
      std::string bye;
      plat::WireAppend(bye, plat::Wire::kNotice, "Too many spies on this node already.");
      static_cast<void>(plat::SendNow(fd.Get(), bye));
      continue;
    }
    *slot = SpyPeer{};
    slot->fd = std::move(fd);
    slot->keys = KeysPeer(c) == nullptr;
    Role(*slot);
    if (!slot->keys) Notice(*slot, "Watching only: another spy has the sysop's keys.");
    DebugLine(c.door, slot->keys ? "Spy attached" : "Spy attached, watching only");
    if (!SendPending(*slot)) Drop(c, *slot);
  }
}

// Keys of the sysop's spy: two-byte keys stay whole, Ctrl-C (which would
// end the door at once) is not taken from a spy, and a spy that types
// faster than the door reads loses what does not fit.
void TakeKeys(Console& c, std::string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto k = static_cast<std::uint8_t>(keys[i]);
    if (k == 0) {
      if (i + 1 >= keys.size()) break;
      const auto scan = static_cast<std::uint8_t>(keys[++i]);
      if (c.spy.keys.size() + 2 > kMaxKeys) continue;
      c.spy.keys.push_back(0);
      c.spy.keys.push_back(scan);
      continue;
    }
    if (k == ascii::kCtrlC || c.spy.keys.size() >= kMaxKeys) continue;
    c.spy.keys.push_back(k);
  }
}

// One slice of what the spy sent; false when it has gone (or sent what no
// spy sends).
bool ReadPeer(Console& c, SpyPeer& p) {
  char buf[kReadSlice];
  const long n = plat::ReadNow(p.fd.Get(), buf, sizeof buf);
  if (n < 0) return false;
  plat::WireFeed(p.in, std::string_view(buf, static_cast<std::size_t>(n)));
  plat::WireMessage m;
  while (plat::WireNext(p.in, m)) {
    if (m.type == plat::Wire::kKeys && p.keys) {
      TakeKeys(c, m.body);
    } else if (m.type == plat::Wire::kSize) {
      int rows = 0, cols = 0;
      if (plat::WireSizeOf(m.body, rows, cols)) p.rows = rows, p.cols = cols;
    }
  }
  return true;
}

// The sysop's spy's keys join the console's queue when it is empty, so
// that the door knows which of its keys came from the spy.
void MoveKeys(Console& c) {
  auto& queue = c.screen.keys.out;
  if (!queue.empty() || c.spy.fromSpy > 0) return;
  if (c.door.SysopKeys) c.spy.chatBySpy = false;  // no chat runs
  if (c.spy.keys.empty()) return;
  for (std::size_t i = 0; i < c.spy.keys.size(); ++i) {
    if (c.spy.keys[i] != 0 || i + 1 >= c.spy.keys.size()) continue;
    if (c.spy.keys[i + 1] == scancode::kAltC && c.door.SysopKeys) c.spy.chatBySpy = true;
    ++i;
  }
  c.spy.fromSpy = static_cast<int>(c.spy.keys.size());
  queue.insert(queue.end(), c.spy.keys.begin(), c.spy.keys.end());
  c.spy.keys.clear();
}

void RemoveAtEnd(void* ctx) {
  SpyClose(*static_cast<Console*>(ctx));
}

// Sockets left by doors that were killed outright.
void RemoveDead(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string tag;
    long pid = 0;
    if (!plat::WireSocketNameOf(e->d_name, tag, pid)) continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      static_cast<void>(unlink((dir + "/" + e->d_name).c_str()));
    }
  }
  closedir(d);
}

}  // namespace

std::string SpyDir() {
  const char* chosen = std::getenv("LOTRIN_SPY_DIR");
  return plat::UserSocketDir(chosen != nullptr ? chosen : "", "lotrin");
}

void SpyOpen(Console& c) {
  if (UpperCase(std::getenv("LOTRIN_SPY") != nullptr ? std::getenv("LOTRIN_SPY") : "") == "OFF") {
    return;
  }
  const std::string dir = SpyDir();
  std::string problem;
  if (!plat::PrivateDir(dir, problem)) {
    DebugLine(c.door, "No spy socket: " + problem);
    return;
  }
  RemoveDead(dir);
  const std::string path =
      dir + "/" + plat::WireSocketName("node" + c.door.NodeTag.str(), static_cast<long>(getpid()));
  plat::UniqueFd fd(plat::ListenLocal(path));
  if (!fd.Valid()) {
    DebugLine(c.door, "No spy socket: " + path + ": " + std::strerror(errno));
    return;
  }
  SpyClose(c);
  c.spy.listen = std::move(fd);
  c.spy.path = path;
  plat::AddFinalRestorer(RemoveAtEnd, &c);  // once, however often the spy opens
}

void SpyClose(Console& c) {
  c.spy.peers.clear();
  c.spy.listen.Reset();
  if (!c.spy.path.empty()) static_cast<void>(unlink(c.spy.path.c_str()));
  c.spy.path.clear();
}

int SpyPollFds(Console& c, pollfd* fds, int room) {
  int n = 0;
  if (c.spy.listen.Valid() && n < room) fds[n++] = pollfd{c.spy.listen.Get(), POLLIN, 0};
  for (SpyPeer& p : c.spy.peers) {
    if (!p.fd.Valid() || n >= room) continue;
    const short out = p.out.empty() ? 0 : POLLOUT;
    fds[n++] = pollfd{p.fd.Get(), static_cast<short>(POLLIN | out), 0};
  }
  return n;
}

void SpyPolled(Console& c, const pollfd* fds, int n) {
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (c.spy.listen.Valid() && fds[i].fd == c.spy.listen.Get()) {
      c.spy.listenRevents = fds[i].revents;
      continue;
    }
    for (SpyPeer& p : c.spy.peers) {
      if (p.fd.Valid() && p.fd.Get() == fds[i].fd) p.revents = fds[i].revents;
    }
  }
}

void SpyTakeInput(Console& c) {
  if (c.spy.listenRevents != 0) {
    c.spy.listenRevents = 0;
    Accept(c);
  }
  for (SpyPeer& p : c.spy.peers) {
    const short ev = p.revents;
    p.revents = 0;
    if (!p.fd.Valid() || ev == 0) continue;
    bool alive = true;
    if ((ev & (POLLIN | POLLHUP | POLLERR)) != 0) alive = ReadPeer(c, p);
    if (alive && (ev & POLLNVAL) != 0) alive = false;
    if (alive && (ev & POLLOUT) != 0) alive = SendPending(p);
    if (!alive) Drop(c, p);
  }
  MoveKeys(c);
}

void SpyFlush(Console& c) {
  for (SpyPeer& p : c.spy.peers) {
    if (!p.fd.Valid()) continue;
    bool alive = SendPending(p);
    if (alive && p.out.empty() && (!p.sentAny || !SameScreen(p.sent, c.screen.grid))) {
      plat::WireAppendScreen(p.out, c.screen.grid);
      p.sent = c.screen.grid;
      p.sentAny = true;
      alive = SendPending(p);
    }
    if (!alive) Drop(c, p);
  }
}

bool SpyShellWanted(Console& c) {
  return c.spy.lastKeyFromSpy && KeysPeer(c) != nullptr;
}

}  // namespace lotrin

/*
 * Relays a pty shell to the one spy that holds the sysop's keys, in a loop that keeps the door
 * here until the shell ends or that spy goes. Shell output is wrapped in wire messages and queued
 * in the peer's `out`; typed bytes gather in `toShell` until the pty has room. Both queues have
 * limits, so neither side can run far ahead of the other. The caller's line is looked at in each
 * round too. Whichever way it ends, the shell is hung up first and the local screen is marked for
 * a full redraw.
 */
#include "console/spyshell.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/ascii.h"
#include "console/console.h"
#include "console/spy_internal.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "platform/pty.h"
#include "platform/spywire.h"
#include "platform/unixsock.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

constexpr std::size_t kMaxShellOut = 16384;  // shell output queued for the spy
constexpr std::size_t kMaxShellIn = 4096;    // typed bytes waiting for the shell

}  // namespace

using namespace spy_internal;

bool SpyRunShell(Console& c) {
  SpyPeer* p = KeysPeer(c);
  if (p == nullptr) return false;
  // The screen goes out before the shell starts. Sending may reveal that a spy has gone and pass
  // the keys to another, so the peer is looked up again rather than kept from before the flush.
  FossilFlush(c);
  SpyFlush(c);
  p = KeysPeer(c);
  if (p == nullptr) return false;
  plat::PtyShell sh;
  if (!plat::PtyShellStart(sh, p->rows, p->cols)) {
    Notice(*p, "No shell could be started.");
    if (!SendPending(*p)) Drop(c, *p);
    // True although no shell ran: the request was for the spy and has been answered with a notice.
    return true;
  }
  DebugLine(c.door, "Shell on the spy's terminal");
  plat::WireAppend(p->out, plat::Wire::kShellBegin, "");
  std::string toShell;
  bool spyGone = false, masterOpen = true;
  int status = 0;
  for (;;) {
    if (!SendPending(*p)) {
      spyGone = true;
      break;
    }
    if (plat::PtyShellEnded(sh, status)) break;
    pollfd fds[5];
    int n = 0;
    // POLLOUT is asked for only while something is queued, since a socket with room would
    // otherwise end every wait at once.
    fds[n++] = pollfd{p->fd.Get(), static_cast<short>(POLLIN | (p->out.empty() ? 0 : POLLOUT)), 0};
    const int masterAt = masterOpen ? n : -1;
    if (masterOpen) {
      // A full queue stops asking for shell output until the spy catches up. The test comes before
      // the read, so 16383 queued bytes still let in a slice of 4096.
      short ev = p->out.size() < kMaxShellOut ? POLLIN : 0;
      if (!toShell.empty()) ev = static_cast<short>(ev | POLLOUT);
      fds[n++] = pollfd{sh.master.Get(), ev, 0};
    }
    if (sh.pidfd.Valid()) fds[n++] = pollfd{sh.pidfd.Get(), POLLIN, 0};
    // The caller's line, as the door's delays watch it: a caller who hangs
    // up ends the door, and the shell with it.
    const int lineAt = n;
    const int lineFds = LineHangupFds(c, fds + n);
    n += lineFds;
    const int look = c.door.LocalMode ? -1 : kLineLookMs;
    // Without a pidfd nothing wakes the wait when the shell exits, so PtyShellEnded is asked again
    // after 200 ms at the latest.
    plat::WaitReady(fds, n, sh.pidfd.Valid() ? look : 200);
    LookAtLineInShell(c, fds + lineAt, lineFds);
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      char buf[kReadSlice];
      const long got = plat::ReadNow(p->fd.Get(), buf, sizeof buf);
      if (got < 0) {
        spyGone = true;
        break;
      }
      plat::WireFeed(p->in, std::string_view(buf, static_cast<std::size_t>(got)));
      plat::WireMessage m;
      while (plat::WireNext(p->in, m)) {
        // A raw message is taken whole or dropped whole: with 4000 bytes waiting, one of 96 fits
        // and one of 97 is lost.
        if (m.type == plat::Wire::kRaw && toShell.size() + m.body.size() <= kMaxShellIn) {
          toShell += m.body;
        } else if (m.type == plat::Wire::kKeys) {
          // Typed before the spy knew of the shell: the plain keys count.
          for (std::size_t i = 0; i < m.body.size() && toShell.size() < kMaxShellIn; ++i) {
            const auto k = static_cast<std::uint8_t>(m.body[i]);
            if (k == 0) {
              ++i;  // a two-byte key has no byte for a shell
            } else {
              toShell.push_back(k == ascii::kBackspace ? static_cast<char>(ascii::kDelete)
                                                       : static_cast<char>(k));
            }
          }
        } else if (m.type == plat::Wire::kSize) {
          int rows = 0, cols = 0;
          if (plat::WireSizeOf(m.body, rows, cols)) {
            // Kept in the peer as well, so that a later shell starts with this size.
            p->rows = rows, p->cols = cols;
            plat::PtySetSize(sh, rows, cols);
          }
        }
      }
    }
    // poll reports POLLHUP and POLLERR unasked, so the read also happens when output was not being
    // asked for.
    if (masterAt >= 0 && (fds[masterAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buf[kReadSlice];
      const ssize_t got = read(sh.master.Get(), buf, sizeof buf);
      if (got > 0) {
        plat::WireAppend(p->out, plat::Wire::kShellOutput,
                         std::string_view(buf, static_cast<std::size_t>(got)));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        masterOpen = false;  // nothing is left on the pty's other side
      }
    }
    // The read just above may have closed `masterOpen`. A short write leaves the rest in `toShell`
    // for the next round.
    if (masterAt >= 0 && masterOpen && !toShell.empty() && (fds[masterAt].revents & POLLOUT) != 0) {
      const ssize_t put = write(sh.master.Get(), toShell.data(), toShell.size());
      if (put > 0) toShell.erase(0, static_cast<std::size_t>(put));
    }
  }
  if (!spyGone && masterOpen) {
    // What the shell wrote last.
    char buf[kReadSlice];
    ssize_t got;
    while ((got = read(sh.master.Get(), buf, sizeof buf)) > 0 && p->out.size() < kMaxShellOut) {
      plat::WireAppend(p->out, plat::Wire::kShellOutput,
                       std::string_view(buf, static_cast<std::size_t>(got)));
    }
  }
  plat::PtyShellHangUp(sh);
  if (spyGone) {
    Drop(c, *p);
  } else {
    plat::WireAppend(p->out, plat::Wire::kShellEnd, "");
    // The spy's terminal still shows the shell, so its last grid no longer counts as sent.
    p->sentAny = false;
    if (!SendPending(*p)) Drop(c, *p);
  }
  LocalInvalidate(c);
  return true;
}

}  // namespace lotrin

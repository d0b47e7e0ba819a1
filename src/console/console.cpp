#include "console/console.h"

#include <algorithm>

#include "door/doorinfo.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

constexpr int kCarrierRecheckMs = 60;  // after the line stirred: past the line's own rate

constexpr ConsoleClockOps kSystemClockOps = {
    [](void*) { return plat::Now(); },
    [](void*) { return plat::MonotonicMs(); },
    [](void*, pollfd* fds, int n, int timeoutMs) { return plat::WaitReady(fds, n, timeoutMs); },
};

// The console's waits: what was shown reaches both screens first. Room on
// a sysop's terminal that has not taken all of its screen wakes the wait
// too (the next flush sends more); only the descriptors given (at most two)
// count in what it returns.
int ConsoleWait(Console& c, pollfd* fds, int n, int timeoutMs) {
  FlushAll(c);
  pollfd all[3];
  const int given = std::clamp(n, 0, 2);
  for (int i = 0; i < given; ++i) all[i] = fds[i];
  const int count = given + LocalOutputPollFds(c, all + given, 1);
  if (count == given) return c.clock.ops->wait(c.clock.ctx, fds, n, timeoutMs);
  c.clock.ops->wait(c.clock.ctx, all, count, timeoutMs);
  int ready = 0;
  for (int i = 0; i < given; ++i) {
    fds[i].revents = all[i].revents;
    if (all[i].revents != 0) ++ready;
  }
  return ready;
}

}  // namespace

ConsoleClock SystemClock() {
  return ConsoleClock{&kSystemClockOps, nullptr};
}

void ConsoleDefaults(Console& c) {
  // The sysop's console, chosen before anything was shown, stays open, and
  // so do the bytes that wait for the line.
  c.out = ConsoleOutputState{};
  c.status = StatusBarState{};
  InputDefaults(c);
}

void ConsoleEnd(Console& c, ExitCode code) {
  if (c.in.BeforeEnd != nullptr) {
    auto before = c.in.BeforeEnd;
    c.in.BeforeEnd = nullptr;  // once: an end during it ends the run
    before(c, c.in.HookContext, code);
  }
  if (c.end != nullptr) c.end(code);
  Halt(code);
}

plat::WallTime ConsoleNow(Console& c) {
  return c.clock.ops->now(c.clock.ctx);
}

std::int64_t ConsoleMonotonicMs(Console& c) {
  return c.clock.ops->monotonicMs(c.clock.ctx);
}

void FlushAll(Console& c) {
  FossilFlush(c);
  LocalFlush(c);
}

void ConsoleDelay(Console& c, int ms) {
  const std::int64_t end = ConsoleMonotonicMs(c) + ms;
  for (;;) {
    const std::int64_t left = end - ConsoleMonotonicMs(c);
    if (left <= 0) break;
    ConsoleWait(c, nullptr, 0, static_cast<int>(left));
  }
}

void HoldLineEnds(Console& c) {
  c.in.HoldLineEnds = true;
}

void ReleaseLineEnds(Console& c) {
  c.in.HoldLineEnds = false;
  if (c.in.EndHeld) ConsoleEnd(c, c.in.HeldEnd);
}

int LineHangupFds(Console& c, pollfd* fds) {
  if (c.door.LocalMode) return 0;
  int n = 0;
  const int in = c.line.ops->inputFd(c.line.ctx);
  const int out = c.line.ops->outputFd(c.line.ctx);
  if (in >= 0) fds[n++] = pollfd{in, POLLRDHUP, 0};
  if (out >= 0 && out != in) fds[n++] = pollfd{out, 0, 0};  // a reader gone: POLLERR
  return n;
}

void LookAtLineInShell(Console& c, const pollfd* fds, int n) {
  if (c.door.LocalMode) return;
  for (int i = 0; i < n; ++i) {
    if ((fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      EndByLine(c, ExitCode::kCarrierLost);
    }
  }
  CheckCarrier(c);
  if (c.in.EndHeld) ConsoleEnd(c, c.in.HeldEnd);
}

void WaitDelay(Console& c, int ms) {
  const std::int64_t end = ConsoleMonotonicMs(c) + ms;
  bool stirred = false;
  for (;;) {
    CheckCarrier(c);
    if (c.in.EndHeld) return;
    const std::int64_t left = end - ConsoleMonotonicMs(c);
    if (left <= 0) break;
    // Only a hang-up or an error wakes the wait (keys wait for later);
    // once the line has stirred, the next looks come without it, or a
    // hang-up that the carrier check has not taken in yet would wake every
    // wait at once.
    pollfd fds[2];
    const int n = stirred ? 0 : LineHangupFds(c, fds);
    const int slice = stirred ? kCarrierRecheckMs : kLineLookMs;
    stirred = ConsoleWait(c, fds, n, static_cast<int>(std::min<std::int64_t>(left, slice))) > 0;
  }
}

}  // namespace lotrin

#include "console/console.h"

#include <algorithm>

#include "bbslink/doorinfo.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

constexpr int kDelaySliceMs = 250;     // a delay looks at the line at least this often
constexpr int kCarrierRecheckMs = 60;  // after the line stirred: past the line's own rate

constexpr ConsoleClockOps kSystemClockOps = {
    [](void*) { return plat::Now(); },
    [](void*) { return plat::MonotonicMs(); },
    [](void*, pollfd* fds, int n, int timeoutMs) { return plat::WaitReady(fds, n, timeoutMs); },
};

}  // namespace

Console& Con() {
  static Console door = [] {
    Console c;
    c.line = DoorLine();
    c.clock = SystemClock();
    return c;
  }();
  return door;
}

ConsoleClock SystemClock() {
  return ConsoleClock{&kSystemClockOps, nullptr};
}

void ConsoleDefaults(Console& c) {
  Console fresh;
  fresh.line = c.line;
  fresh.clock = c.clock;
  fresh.end = c.end;
  // The sysop's console, chosen before anything was shown, stays open, and
  // so do the bytes that wait for the line.
  fresh.screen = std::move(c.screen);
  fresh.fossil = std::move(c.fossil);
  fresh.spy = std::move(c.spy);
  c = std::move(fresh);
  InputDefaults(c);
}

void ConsoleEnd(Console& c, ExitCode code) {
  if (c.end != nullptr) c.end(code);
  Halt(code);
}

plat::WallTime ConsoleNow(Console& c) {
  return c.clock.ops->now(c.clock.ctx);
}

std::int64_t ConsoleMonotonicMs(Console& c) {
  return c.clock.ops->monotonicMs(c.clock.ctx);
}

void ConsoleDelay(Console& c, int ms) {
  const std::int64_t end = ConsoleMonotonicMs(c) + ms;
  for (;;) {
    const std::int64_t left = end - ConsoleMonotonicMs(c);
    if (left <= 0) break;
    c.clock.ops->wait(c.clock.ctx, nullptr, 0, static_cast<int>(left));
  }
}

void HoldLineEnds(Console& c) {
  c.in.HoldLineEnds = true;
}

void ReleaseLineEnds(Console& c) {
  c.in.HoldLineEnds = false;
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
    int n = 0;
    if (!stirred && !DoorInfo.LocalMode) {
      const int in = c.line.ops->inputFd(c.line.ctx);
      const int out = c.line.ops->outputFd(c.line.ctx);
      if (in >= 0) fds[n++] = pollfd{in, POLLRDHUP, 0};
      if (out >= 0 && out != in) fds[n++] = pollfd{out, 0, 0};
    }
    const int slice = stirred ? kCarrierRecheckMs : kDelaySliceMs;
    stirred = c.clock.ops->wait(c.clock.ctx, fds, n,
                                static_cast<int>(std::min<std::int64_t>(left, slice))) > 0;
  }
}

}  // namespace lotrin

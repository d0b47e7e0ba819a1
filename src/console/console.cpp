#include "console/console.h"

#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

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

}  // namespace lotrin

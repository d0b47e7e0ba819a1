// An in-process console for tests: a fake caller's line that keeps what was
// sent, a fake clock that moves only when the console waits, scripted keys
// from the caller and from the sysop's keyboard, and the 25 x 80 grid to read
// back. An end of the run (carrier lost, time up, ...) is thrown as Ended, so
// a test sees the exit code instead of losing its process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

#include "console/console.h"
#include "door/doorinfo.h"
#include "platform/keys.h"
#include "platform/line.h"

namespace lotrin::testing {

struct Ended {
  ExitCode code;
};

// What the caller's side of the fake line holds.
struct FakeLine {
  bool canOpen = true;
  bool open = false;
  int openedPort = -1;
  bool openedWithFlowControl = false;
  bool carrier = true;
  bool stalled = false;           // the caller takes nothing: every flush times out
  std::int64_t flushMs = 0;       // fake time a hand-over of queued bytes takes (a slow caller)
  std::string queued;             // in the transmit buffer
  std::string sent;               // handed over to the caller
  std::deque<std::uint8_t> keys;  // arrived from the caller, not yet taken
  int flushes = 0;
  bool dtr = true;
};

// One scripted input: at fake time `atMs`, bytes from the caller's line or
// from the sysop's keyboard (decoded as a terminal's key sequences), or the
// caller hanging up.
struct Input {
  std::int64_t atMs;
  enum Kind { kCaller, kSysop, kHangup } kind;
  std::string bytes;
};

struct ConsoleRig {
  // The door's record the console reads and writes: the rig's own, or one
  // the test hands it (one a game or a fixture of the test shares).
  DoorInfoRecord own;
  DoorInfoRecord& door;
  Console c;
  FakeLine line;
  // Fake time: ms since the start time below, which is 2026-12-20 10:17:05.
  std::int64_t nowMs = 0;
  int startHour = 10, startMinute = 17, startSecond = 5;
  std::deque<Input> script;
  int waits = 0;
  // A run that waits this long in fake time is stuck: the test fails.
  std::int64_t giveUpMs = 4 * 3600 * 1000;

  ConsoleRig() : ConsoleRig(own) {}
  explicit ConsoleRig(DoorInfoRecord& record) : door(record), c(record) {
    door = DoorInfoRecord{};
    door.LocalMode = false;
    door.GraphicsMode = Graphics::kColour;
    door.TimeLeft = 60;
    c.line = CallerLine{&kLineOps, this};
    c.clock = ConsoleClock{&kClockOps, this};
    c.end = [](ExitCode code) { throw Ended{code}; };
    InputDefaults(c);
    // The watchdog's first look counts as the start, not as a minute gone.
    const plat::WallTime t = Now();
    c.in.LastMinuteStamp = static_cast<std::uint16_t>(t.hour * 60 + t.minute);
    c.in.LastSlot = static_cast<std::uint16_t>((t.minute * 60 + t.second) / 5);
  }
  ConsoleRig(const ConsoleRig&) = delete;
  ConsoleRig& operator=(const ConsoleRig&) = delete;

  // Opens the caller's line on COM1, as FossilPresent does.
  void OpenLine() { ASSERT_TRUE(FossilPresent(c)); }

  void Caller(std::int64_t atMs, std::string bytes) {
    script.push_back({atMs, Input::kCaller, std::move(bytes)});
  }
  void Sysop(std::int64_t atMs, std::string bytes) {
    script.push_back({atMs, Input::kSysop, std::move(bytes)});
  }
  void HangUp(std::int64_t atMs) { script.push_back({atMs, Input::kHangup, {}}); }

  // Everything the caller has been sent, the transmit buffer included.
  std::string Sent() const { return line.sent + line.queued; }
  void ClearSent() {
    line.sent.clear();
    line.queued.clear();
  }

  // Row r of the local screen as code page 437 bytes.
  std::string Row(int r) const {
    std::string s;
    for (int col = 1; col <= 80; ++col) s += static_cast<char>(c.screen.grid.At(r, col).ch);
    return s;
  }
  std::uint8_t AttrAt(int r, int col) const { return c.screen.grid.At(r, col).attr; }

  plat::WallTime Now() const {
    const std::int64_t total = ((startHour * 60 + startMinute) * 60 + startSecond) * 1000LL + nowMs;
    plat::WallTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 20;
    const std::int64_t secs = total / 1000;
    t.hour = static_cast<int>(secs / 3600 % 24);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    t.hundredths = static_cast<int>(total % 1000 / 10);
    t.msInMinute = static_cast<int>(total % 60000);
    return t;
  }

 private:
  static ConsoleRig& R(void* ctx) { return *static_cast<ConsoleRig*>(ctx); }

  void Deliver(const Input& in) {
    switch (in.kind) {
      case Input::kCaller:
        for (char ch : in.bytes) line.keys.push_back(static_cast<std::uint8_t>(ch));
        break;
      case Input::kSysop: plat::KeysFeed(c.screen.keys, in.bytes, nowMs); break;
      case Input::kHangup: line.carrier = false; break;
    }
  }

  int Wait(int timeoutMs) {
    ++waits;
    if (!script.empty() && script.front().atMs <= nowMs + timeoutMs) {
      if (script.front().atMs > nowMs) nowMs = script.front().atMs;
      Deliver(script.front());
      script.pop_front();
      return 1;
    }
    nowMs += timeoutMs;
    if (nowMs > giveUpMs) {
      ADD_FAILURE() << "the console waited past the test's end";
      throw Ended{ExitCode::kNormal};
    }
    return 0;
  }

  static const CallerLineOps kLineOps;
  static const ConsoleClockOps kClockOps;
};

// The fake line and clock, defined once the rig is complete.
inline constexpr CallerLineOps ConsoleRig::kLineOps = {
    [](void* ctx, int port, bool flow) {
      FakeLine& l = R(ctx).line;
      l.open = l.canOpen;
      l.openedPort = port;
      l.openedWithFlowControl = flow;
      return l.open;
    },
    [](void* ctx) { R(ctx).line.open = false; },
    [](void* ctx) { return R(ctx).line.open; },
    [](void* ctx, std::uint8_t ch) { R(ctx).line.queued += static_cast<char>(ch); },
    [](void* ctx) { return R(ctx).line.queued.size() < plat::kLineQueueSize; },
    [](void* ctx, int) {
      FakeLine& l = R(ctx).line;
      ++l.flushes;
      if (!l.carrier) {
        l.queued.clear();
        return static_cast<int>(plat::LineResult::kHangup);
      }
      if (l.stalled && !l.queued.empty()) return static_cast<int>(plat::LineResult::kTimeout);
      if (!l.queued.empty()) R(ctx).nowMs += l.flushMs;
      l.sent += l.queued;
      l.queued.clear();
      return static_cast<int>(plat::LineResult::kOk);
    },
    [](void* ctx) { return !R(ctx).line.keys.empty(); },
    [](void* ctx) {
      FakeLine& l = R(ctx).line;
      if (l.keys.empty()) return std::uint8_t{0};
      const std::uint8_t k = l.keys.front();
      l.keys.pop_front();
      return k;
    },
    [](void* ctx) { return R(ctx).line.carrier; },
    [](void* ctx, bool on) { R(ctx).line.dtr = on; },
    [](void*, bool) {},
    [](void*) { return -1; },
    [](void*) { return -1; },
    [](void*) { return -1; },
};

inline constexpr ConsoleClockOps ConsoleRig::kClockOps = {
    [](void* ctx) { return R(ctx).Now(); },
    [](void* ctx) { return R(ctx).nowMs; },
    [](void* ctx, pollfd*, int, int timeoutMs) { return R(ctx).Wait(timeoutMs); },
};

}  // namespace lotrin::testing

// The console: one value that holds everything between the door and the two
// screens and keyboards. Output state, input state, the FOSSIL services, the
// status bar and the local screen live in it; the caller's bytes leave
// through its line and its time comes from its clock. It reads and writes
// the door's record it was made on (the caller, the connection, the kit's
// options). The door's main sequence makes one on its record, the real line
// and the real clock, and hands it to everything that acts on it; a test
// makes its own on a record of its own, a fake line and a fake clock and
// reads the 25 x 80 grid back.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>

#include "console/fossil.h"
#include "console/input.h"
#include "console/output.h"
#include "console/spy.h"
#include "console/statusbar.h"
#include "console/video.h"
#include "door/exitcode.h"
#include "platform/clock.h"

namespace lotrin {

struct DoorInfoRecord;

// The caller's line as the console sees it: the services of a FOSSIL driver.
// In the door these are the Linux line (serial port, socket, standard I/O);
// in a test, a buffer.
struct CallerLineOps {
  // Opens the endpoint of COM1-COM4 (port 0-3); false when it cannot be used.
  bool (*open)(void* ctx, int port, bool flowControl);
  void (*close)(void* ctx);
  bool (*isOpen)(void* ctx);
  // Queues one byte as the door produced it.
  void (*put)(void* ctx, std::uint8_t ch);
  // Room in the transmit buffer for another byte.
  bool (*room)(void* ctx);
  // Hands the queue over; the result is a plat::LineResult.
  int (*flush)(void* ctx, int timeoutMs);
  // A received byte waits (reads what has arrived, without waiting).
  bool (*waiting)(void* ctx);
  std::uint8_t (*take)(void* ctx);
  bool (*carrier)(void* ctx);
  void (*dtr)(void* ctx, bool on);
  void (*flowControl)(void* ctx, bool on);
  // The descriptor to wait on for input (-1 when there is none), and the one
  // written to (so that sysop-only text keeps off it).
  int (*inputFd)(void* ctx);
  int (*outputFd)(void* ctx);
  // Milliseconds until a key that is still being decoded (a lone ESC)
  // resolves, -1 when none is pending.
  int (*keyDeadlineMs)(void* ctx);
};

struct CallerLine {
  const CallerLineOps* ops = nullptr;
  void* ctx = nullptr;
};

// The console's time and its one way of waiting.
struct ConsoleClockOps {
  plat::WallTime (*now)(void* ctx);
  std::int64_t (*monotonicMs)(void* ctx);
  // Waits until a descriptor is ready, the time-out passes or a signal
  // arrives (as plat::WaitReady).
  int (*wait)(void* ctx, pollfd* fds, int n, int timeoutMs);
};

struct ConsoleClock {
  const ConsoleClockOps* ops = nullptr;
  void* ctx = nullptr;
};

struct Console {
  explicit Console(DoorInfoRecord& record) : door(record) {}
  // The door's record this console reads and writes.
  DoorInfoRecord& door;
  ConsoleOutputState out;
  ConsoleInputState in;
  FossilState fossil;
  StatusBarState status;
  LocalScreenState screen;
  SpyState spy;
  CallerLine line;
  ConsoleClock clock;
  // How the console ends the run (carrier lost, time up, inactivity, CTS
  // time-out, Ctrl-Break). Unset: Halt. A test's end does not return.
  void (*end)(ExitCode code) = nullptr;
};

// The real line, kept in `state` (which outlives the console), and the
// real clock, for the door.
CallerLine DoorLine(DoorLineState& state);
ConsoleClock SystemClock();

// Every part back to its defaults, keeping the record, the line, the clock
// and the end (and the sysop's screen and the bytes that wait for the line).
void ConsoleDefaults(Console& c);

// Ends the run with the code through the console's end.
[[noreturn]] void ConsoleEnd(Console& c, ExitCode code);

// The console's clock.
plat::WallTime ConsoleNow(Console& c);
std::int64_t ConsoleMonotonicMs(Console& c);
// Everything shown so far handed to the caller's line and the sysop's
// screen; every wait of the console does it first.
void FlushAll(Console& c);
// A delay that reads no input; signals still end it at once.
void ConsoleDelay(Console& c, int ms);
// From here until the release, the caller's line cannot end the run: a
// hang-up (also SIGHUP, SIGTERM) or a line that takes no output is noted,
// whatever is sent to the caller after it is dropped, and every WaitDelay
// ends at once. For work that must be done whatever the caller does.
void HoldLineEnds(Console& c);
// Ends the hold: an end noted during it ends the run now.
void ReleaseLineEnds(Console& c);

// How often a wait that reads no keys looks at the caller's line, for lines
// that tell of a hang-up only when asked.
constexpr int kLineLookMs = 250;
// The caller's line's descriptors as a wait that reads no keys watches
// them: their events are a hang-up or an error, never a key (none in local
// mode). Returns how many it put in fds (room for two).
int LineHangupFds(Console& c, pollfd* fds);
// The look at the caller's line while the sysop's shell runs, after a wait
// on LineHangupFds: a line that has closed (whatever the caller typed before
// it, which nothing reads now) or lost its carrier ends the run with carrier
// lost, also while the line's ends are held; the shell is hung up on the
// way out.
void LookAtLineInShell(Console& c, const pollfd* fds, int n);

// A delay that reads no input but watches the caller as the key waits do:
// a signal ends it at once, and a caller who hangs up ends the run with
// carrier lost as soon as the line shows it (the line is looked at in
// slices, for lines that tell of a hang-up only when asked). While the
// line's ends are held, the hang-up ends the delay instead.
void WaitDelay(Console& c, int ms);

}  // namespace lotrin

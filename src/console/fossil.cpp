#include "console/fossil.h"

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "door/doorinfo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// How the exit path waits for a slow caller before it gives up on the last
// bytes: the door is ending anyway.
constexpr int kExitFlushMs = 2000;

const CallerLineOps& LineOps(const Console& c) {
  return *c.line.ops;
}

// --- The door's line: the Linux endpoint that FOSSIL_COMn names ---

// How long the door stays on a caller's pseudo-terminal after its last
// bytes: a BBS that reads a door's terminal only while the door runs
// (Synchronet's Standard I/O) would otherwise lose the closing summary
// when the door ends before the BBS has read it. A caller who has gone is
// no reason to stay.
constexpr int kLingerMs = 500;

void CloseDoorLine(void* ctx) {
  auto& s = *static_cast<DoorLineState*>(ctx);
  if (plat::Exiting() && plat::ExitCode() != static_cast<int>(ExitCode::kCarrierLost)) {
    plat::LineLinger(s.line, kLingerMs);
  }
  plat::LineClose(s.line);
}

// The endpoint of COM1 to COM4: FOSSIL_COMn, standard I/O when unset.
std::string Endpoint(int port) {
  std::string name = "FOSSIL_COM" + std::to_string(port + 1);
  const char* v = std::getenv(name.c_str());
  return (v && *v) ? std::string(v) : std::string("stdio");
}

plat::LineState& DoorLineOf(void* ctx) {
  return static_cast<DoorLineState*>(ctx)->line;
}

bool DoorOpen(void* ctx, int port, bool flowControl) {
  auto& s = *static_cast<DoorLineState*>(ctx);
  s.line.flowControl = flowControl;
  if (!plat::LineOpen(s.line, Endpoint(port))) return false;
  s.line.hangupFile = HangupFileFor(std::getenv("SBBSNODE"));
  plat::AddFinalRestorer(CloseDoorLine, &s);  // once, however often the line opens
  return true;
}

constexpr CallerLineOps kDoorLineOps = {
    DoorOpen,
    [](void* ctx) { plat::LineClose(DoorLineOf(ctx)); },
    [](void* ctx) { return DoorLineOf(ctx).kind != plat::LineKind::kNone; },
    [](void* ctx, std::uint8_t ch) { plat::LineQueue(DoorLineOf(ctx), ch); },
    [](void* ctx) { return plat::LineRoom(DoorLineOf(ctx)); },
    [](void* ctx, int timeoutMs) {
      plat::LineState& l = DoorLineOf(ctx);
      if (l.out.empty()) return static_cast<int>(plat::LineResult::kOk);
      return static_cast<int>(plat::LineFlush(l, timeoutMs));
    },
    [](void* ctx) { return plat::LineCharWaiting(DoorLineOf(ctx)); },
    [](void* ctx) { return plat::LineReceive(DoorLineOf(ctx)); },
    [](void* ctx) { return plat::LineCarrier(DoorLineOf(ctx)); },
    [](void* ctx, bool on) { plat::LineDtr(DoorLineOf(ctx), on); },
    [](void* ctx, bool on) { plat::LineFlowControl(DoorLineOf(ctx), on); },
    [](void* ctx) { return DoorLineOf(ctx).inFd; },
    [](void* ctx) { return DoorLineOf(ctx).outFd; },
    [](void* ctx) { return plat::LineKeyDeadline(DoorLineOf(ctx), plat::MonotonicMs()); },
};

}  // namespace

std::string HangupFileFor(const char* node) {
  if (node == nullptr || *node == '\0') return {};
  std::string dir = plat::ResolvePath(node);
  if (!plat::IsDirectory(dir)) return {};
  if (dir.back() != '/') dir += '/';
  return dir + "hangup.now";
}

CallerLine DoorLine(DoorLineState& state) {
  return CallerLine{&kDoorLineOps, &state};
}

void FossilInit(Console& c, int port) {
  if (c.door.LocalMode) {
    c.fossil.FossilActive = true;
    return;
  }
  if (LineOps(c).isOpen(c.line.ctx)) {
    c.fossil.FossilActive = true;
    return;
  }
  // Kit start-up asks for the hardware handshake on port 0, before the drop
  // file named the real port.
  const bool flow = c.fossil.FlowControl && port == 0;
  c.fossil.FossilActive = port >= 0 && port <= 3 && LineOps(c).open(c.line.ctx, port, flow);
  std::string early;
  early.swap(c.fossil.BeforeOpen);
  if (c.fossil.FossilActive) {
    for (char ch : early) LineOps(c).put(c.line.ctx, static_cast<std::uint8_t>(ch));
    LocalKeepStderrOff(c, LineOps(c).inputFd(c.line.ctx));
    LocalKeepStderrOff(c, LineOps(c).outputFd(c.line.ctx));
  }
}

bool FossilPresent(Console& c) {
  FossilInit(c, c.door.ComPort);
  return c.fossil.FossilActive;
}

void FossilClose(Console& c) {
  LineOps(c).close(c.line.ctx);
  c.fossil.FossilActive = false;
}

void FossilFlush(Console& c) {
  if (c.door.LocalMode) return;
  if (plat::Exiting()) {
    (void)LineOps(c).flush(c.line.ctx, kExitFlushMs);
    return;
  }
  if (c.in.EndHeld) return;  // the line has ended: nothing waits on it
  if (LineOps(c).flush(c.line.ctx, plat::kTransmitTimeoutMs) ==
      static_cast<int>(plat::LineResult::kTimeout)) {
    EndByLine(c, ExitCode::kCtsTimeout);
  }
}

void SendChar(Console& c, std::uint8_t ch) {
  if (c.door.LocalMode || c.in.EndHeld) return;  // a line that has ended gets nothing
  if (!LineOps(c).isOpen(c.line.ctx)) {
    if (c.fossil.BeforeOpen.size() < plat::kLineQueueSize) {
      c.fossil.BeforeOpen += static_cast<char>(ch);
    }
    return;
  }
  if (!LineOps(c).room(c.line.ctx)) FossilFlush(c);
  LineOps(c).put(c.line.ctx, ch);
}

std::uint8_t ReceiveChar(Console& c) {
  return LineOps(c).take(c.line.ctx);
}

bool CharWaiting(Console& c) {
  return !c.door.LocalMode && LineOps(c).waiting(c.line.ctx);
}

bool CarrierPresent(Console& c) {
  return c.door.LocalMode || LineOps(c).carrier(c.line.ctx);
}

bool OutputReady(Console& c) {
  return c.door.LocalMode || c.in.EndHeld || LineOps(c).room(c.line.ctx);
}

void SetDtr(Console& c, int on) {
  if (c.door.LocalMode) return;
  if (on == 0) FossilFlush(c);
  LineOps(c).dtr(c.line.ctx, on != 0);
}

void DropDtr(Console& c) {
  SetDtr(c, 0);
  ConsoleDelay(c, 700);
  SetDtr(c, 1);
}

void SetFlowControl(Console& c) {
  c.fossil.FlowControl = true;
  LineOps(c).flowControl(c.line.ctx, true);
}

int FossilKeyDeadlineMs(Console& c) {
  return c.door.LocalMode ? -1 : LineOps(c).keyDeadlineMs(c.line.ctx);
}

int FossilInputFd(Console& c) {
  return c.door.LocalMode ? -1 : LineOps(c).inputFd(c.line.ctx);
}

}  // namespace lotrin

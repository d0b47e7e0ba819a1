#include "console/fossil.h"

#include <cstdlib>
#include <string>

#include "bbslink/doorinfo.h"
#include "console/video.h"
#include "platform/line.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {

FossilState Fossil;

namespace {

plat::LineState gLine;
// What the door sent before the line was opened: the BBS's port was live all
// along, so these bytes go out first once it is.
std::string gBeforeOpen;
bool gFlowControl = false;
bool gRestorerAdded = false;

// How long the exit path waits for a slow caller before it gives up on the
// last bytes: the door is ending anyway.
constexpr int kExitFlushMs = 2000;

void CloseLine() {
  plat::LineClose(gLine);
}

// The endpoint of COM1 to COM4: FOSSIL_COMn, standard I/O when unset.
std::string Endpoint(int port) {
  std::string name = "FOSSIL_COM" + std::to_string(port + 1);
  const char* v = std::getenv(name.c_str());
  return (v && *v) ? std::string(v) : std::string("stdio");
}

}  // namespace

void FossilInit(int port) {
  if (DoorInfo.LocalMode) {
    Fossil.FossilActive = true;
    return;
  }
  Fossil.FossilInitFunction = 0x1C;
  if (gLine.kind != plat::LineKind::kNone) {
    Fossil.FossilActive = true;
    return;
  }
  // Kit start-up asks for the hardware handshake on port 0, before the drop
  // file named the real port.
  gLine.flowControl = gFlowControl && port == 0;
  Fossil.FossilActive = port >= 0 && port <= 3 && plat::LineOpen(gLine, Endpoint(port));
  std::string early;
  early.swap(gBeforeOpen);
  if (Fossil.FossilActive) {
    for (char c : early) plat::LineQueue(gLine, static_cast<std::uint8_t>(c));
    if (!gRestorerAdded) plat::AddFinalRestorer(CloseLine);
    gRestorerAdded = true;
    LocalKeepStderrOff(gLine.inFd);
    LocalKeepStderrOff(gLine.outFd);
  }
}

bool FossilPresent() {
  FossilInit(DoorInfo.ComPort);
  return Fossil.FossilActive;
}

void FossilClose() {
  plat::LineClose(gLine);
  Fossil.FossilActive = false;
}

void FossilFlush() {
  if (DoorInfo.LocalMode || gLine.out.empty()) return;
  if (plat::Exiting()) {
    (void)plat::LineFlush(gLine, kExitFlushMs);
    return;
  }
  if (plat::LineFlush(gLine) == plat::LineResult::kTimeout) plat::Halt(7);  // CTS time-out
}

void SendChar(std::uint8_t ch) {
  if (DoorInfo.LocalMode) return;
  if (gLine.kind == plat::LineKind::kNone) {
    if (gBeforeOpen.size() < plat::kLineQueueSize) gBeforeOpen += static_cast<char>(ch);
    return;
  }
  if (!plat::LineRoom(gLine)) FossilFlush();
  plat::LineQueue(gLine, ch);
}

std::uint8_t ReceiveChar() {
  return plat::LineReceive(gLine);
}

bool CharWaiting() {
  return !DoorInfo.LocalMode && plat::LineCharWaiting(gLine);
}

bool CarrierPresent() {
  return DoorInfo.LocalMode || plat::LineCarrier(gLine);
}

bool OutputReady() {
  return DoorInfo.LocalMode || plat::LineRoom(gLine);
}

void SetDtr(int on) {
  if (DoorInfo.LocalMode) return;
  if (on == 0) FossilFlush();
  plat::LineDtr(gLine, on != 0);
}

void DropDtr() {
  SetDtr(0);
  plat::Delay(700);
  SetDtr(1);
}

void SetFlowControl() {
  gFlowControl = true;
  plat::LineFlowControl(gLine, true);
}

int FossilInputFd() {
  return DoorInfo.LocalMode ? -1 : gLine.inFd;
}

}  // namespace lotrin

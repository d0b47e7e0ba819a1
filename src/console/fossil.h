// The caller's line with the services of a FOSSIL driver. In local mode no
// line is used: the driver is present, output is ready, nothing is sent.
#pragma once

#include <cstdint>
#include <string>

#include "platform/line.h"

namespace lotrin {

struct Console;

// The door's line (the Linux endpoint that FOSSIL_COMn names), as the
// console's line reaches it; it must outlive the console, whose end closes
// it.
struct DoorLineState {
  plat::LineState line;
};

struct FossilState {
  bool FossilActive = false;
  // The hardware handshake asked for at kit start-up.
  bool FlowControl = false;
  // What the door sent before the line was opened: the BBS's port was live
  // all along, so these bytes go out first once it is.
  std::string BeforeOpen;
};

void FossilInit(Console& c, int port);
bool FossilPresent(Console& c);
void FossilClose(Console& c);
void SendChar(Console& c, std::uint8_t ch);
std::uint8_t ReceiveChar(Console& c);
bool CharWaiting(Console& c);
bool CarrierPresent(Console& c);
bool OutputReady(Console& c);
void SetDtr(Console& c, int on);
void DropDtr(Console& c);
void SetFlowControl(Console& c);
// Hands queued output to the line (before every wait and at the end).
void FossilFlush(Console& c);
// The line's descriptor to wait on, -1 when there is none.
int FossilInputFd(Console& c);
// Milliseconds until a caller's key still being decoded resolves, or -1.
int FossilKeyDeadlineMs(Console& c);

// Where the BBS takes hang-up requests as a file: hangup.now in the node
// directory that SBBSNODE names (Synchronet); empty when there is none.
std::string HangupFileFor(const char* node);

}  // namespace lotrin

// The caller's line with the services of a FOSSIL driver. In local mode no
// line is used: the driver is present, output is ready, nothing is sent.
#pragma once

#include <cstdint>

namespace lotrin {

struct FossilState {
  bool FossilActive = false;
  std::uint8_t FossilInitFunction = 0x1C;
};

extern FossilState Fossil;

void FossilInit(int port);
bool FossilPresent();
void FossilClose();
void SendChar(std::uint8_t ch);
std::uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierPresent();
bool OutputReady();
void SetDtr(int on);
void DropDtr();
void SetFlowControl();
// Hands queued output to the line (before every wait and at the end).
void FossilFlush();
// The line's descriptor to wait on, -1 when there is none.
int FossilInputFd();

}  // namespace lotrin

#include "console/fossil.h"

#include "bbslink/doorinfo.h"
#include "platform/wait.h"

namespace lotrin {

FossilState Fossil;

// No endpoint serves COM1 to COM4 yet: a remote port has no driver, and the
// door refuses politely ("Fossil not installed"). Local mode needs none.
void FossilInit(int /*port*/) {
  if (DoorInfo.LocalMode) {
    Fossil.FossilActive = true;
    return;
  }
  Fossil.FossilInitFunction = 0x1C;
  Fossil.FossilActive = false;
}

bool FossilPresent() {
  FossilInit(DoorInfo.ComPort);
  return Fossil.FossilActive;
}

void FossilClose() { Fossil.FossilActive = false; }

void SendChar(std::uint8_t /*ch*/) {}

std::uint8_t ReceiveChar() { return 0; }

bool CharWaiting() { return false; }

bool CarrierPresent() { return DoorInfo.LocalMode || Fossil.FossilActive; }

bool OutputReady() { return true; }

void SetDtr(int /*on*/) {}

void DropDtr() {
  SetDtr(0);
  plat::Delay(700);
  SetDtr(1);
}

void SetFlowControl() {}

void FossilFlush() {}

int FossilInputFd() { return -1; }

}  // namespace lotrin

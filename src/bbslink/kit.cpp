#include "bbslink/kit.h"

#include <cstdlib>
#include <string>

#include "bbslink/dropfile.h"
#include "bbslink/kittext.h"
#include "common/bounded.h"
#include "console/console.h"
#include "console/fossil.h"
#include "console/input.h"
#include "console/output.h"
#include "console/statusbar.h"
#include "console/video.h"
#include "door/doorinfo.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void RestoreConsole(void* ctx) {
  LocalClose(*static_cast<Console*>(ctx));
}

// The pause between two attempts at a file or a lock is one of the door's
// waits: it sees signals and a caller who hangs up. Inside the exit
// procedure it only waits: the end is already under way; so it does once
// the caller has gone in a settlement, which still takes its turn at the
// file.
void RetryWaitOnConsole(void* ctx, int ms) {
  Console& c = *static_cast<Console*>(ctx);
  if (plat::Exiting() || c.in.EndHeld) {
    ConsoleDelay(c, ms);
    return;
  }
  WaitDelay(c, ms);
}

}  // namespace

void KitUnitInit(DoorInfoRecord& door) {
  DoorInfoUnitInit(door);
}

bool DropFileLooksLocal() {
  // Line 4 names the port; a file of fewer lines names none.
  int n = 0;
  std::string line4;
  const plat::TextResult t = plat::ReadTextFile(kDorinfoName, plat::TextOpen{}, kDorinfoMaxBytes,
                                                [&](const std::string& line) {
                                                  if (++n < 4) return plat::Visit::kNext;
                                                  line4 = line;
                                                  return plat::Visit::kStop;
                                                });
  if (t.open != 0) return true;
  const int port = DorinfoPort(line4);
  return port == 0 || port == kNoPort;
}

void KitStartup(Console& c) {
  // The sysop's console is chosen before anything is shown.
  plat::InstallSignals();
  plat::SetSignalAction([](void* ctx, int sig) { OnDoorSignal(*static_cast<Console*>(ctx), sig); },
                        &c);
  LocalOpen(c, DropFileLooksLocal());
  plat::AddFinalRestorer(RestoreConsole, &c);

  // Environment: OUTBUFF, then RASEM.
  if (UpperCase(Env("OUTBUFF").substr(0, 12)) == "ON") {
    c.door.OutputBuffered = true;
  } else {
    SetFlowControl(c);
  }
  std::string sem = CheckDir(c, Env("RASEM"));
  c.door.SemaphoreDir = sem == "\\" ? std::string() : sem;

  DoorInfoDefaults(c.door);
  ConsoleDefaults(c);
  c.door.StartDate = DateText();
  c.door.StartTime = TimeText();

  plat::SetExitProc([](void* ctx) { KitExitProcedure(*static_cast<Console*>(ctx)); }, &c);
  plat::SetShareRetry(8, 10);
  plat::SetRetryWait(RetryWaitOnConsole, &c);

  c.door.SettleOnKitEnd = UpperCase(Env("LOTRIN_SETTLE")) == "HANGUP";
  c.door.DayCap = UpperCase(Env("LOTRIN_DAYCAP")) == "ON";
  if (UpperCase(Env("OM_DEBUG")) == "ON") {
    c.door.DebugLog = true;
    LocalLine(c, {pc::kWhite, pc::kBlack},
              "Debugging Log enabled - " + c.door.LogPrefix.str() + c.door.NodeTag.str() +
                  c.door.LogExtension.str());
    ConsoleDelay(c, 300);
  }
  const std::string scores = UpperCase(Env("LOTRIN_SCORES"));
  c.door.ScoresKept = scores == "ON" || scores == "SHOW";
  c.door.ScoresShown = scores == "SHOW";
  LocalClearScreen(c, 0x07);
}

}  // namespace lotrin

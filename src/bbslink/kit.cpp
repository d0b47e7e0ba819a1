#include "bbslink/kit.h"

#include <cstdlib>
#include <string>

#include "bbslink/doorinfo.h"
#include "bbslink/dropfile.h"
#include "bbslink/text.h"
#include "common/bounded.h"
#include "console/console.h"
#include "console/fossil.h"
#include "console/input.h"
#include "console/output.h"
#include "console/statusbar.h"
#include "console/video.h"
#include "exitinfo/convert.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void RestoreConsole() {
  LocalClose(Con());
}

// The pause between two attempts at a file or a lock is one of the door's
// waits: it sees signals and a caller who hangs up. Inside the exit
// procedure it only waits: the end is already under way; so it does once
// the caller has gone in a settlement, which still takes its turn at the
// file.
void RetryWaitOnConsole(int ms) {
  if (plat::Exiting() || Con().in.EndHeld) {
    plat::Delay(ms);
    return;
  }
  WaitDelay(Con(), ms);
}

}  // namespace

void KitUnitInit() {
  DoorInfoUnitInit();
  SetExitInfoDebugWriter(DebugLineMarked);
}

bool DropFileLooksLocal() {
  // Line 4 names the port; a file of fewer lines names none.
  int n = 0;
  std::string line4;
  const plat::TextResult t =
      plat::ReadTextFile(kDorinfoName, plat::TextOpen{}, [&](const std::string& line) {
        if (++n < 4) return plat::Visit::kNext;
        line4 = line;
        return plat::Visit::kStop;
      });
  if (t.open != 0) return true;
  const int port = DorinfoPort(line4);
  return port == 0 || port == kNoPort;
}

void KitStartup() {
  // The sysop's console is chosen before anything is shown.
  plat::InstallSignals();
  plat::SetSignalAction(OnDoorSignal);
  LocalOpen(Con(), DropFileLooksLocal());
  plat::AddFinalRestorer(RestoreConsole);

  // Environment: OUTBUFF, then RASEM.
  if (UpperCase(Env("OUTBUFF").substr(0, 12)) == "ON") {
    DoorInfo.OutputBuffered = true;
  } else {
    SetFlowControl(Con());
  }
  std::string sem = CheckDir(Env("RASEM"));
  DoorInfo.SemaphoreDir = sem == "\\" ? std::string() : sem;

  DoorInfoDefaults();
  ConsoleDefaults(Con());
  DoorInfo.StartDate = DateText();
  DoorInfo.StartTime = TimeText();

  plat::SetExitProc(KitExitProcedure);
  plat::SetShareRetry(8, 10);
  plat::SetRetryWait(RetryWaitOnConsole);

  if (UpperCase(Env("OM_DEBUG")) == "ON") {
    DoorInfo.DebugLog = true;
    LocalLine(Con(), {15, 0},
              "Debugging Log enabled - " + DoorInfo.LogPrefix.str() + DoorInfo.NodeTag.str() +
                  DoorInfo.LogExtension.str());
    LocalFlush(Con());
    plat::Delay(300);
  }
  const std::string scores = UpperCase(Env("LOTRIN_SCORES"));
  DoorInfo.ScoresKept = scores == "ON" || scores == "SHOW";
  DoorInfo.ScoresShown = scores == "SHOW";
  LocalClearScreen(Con(), 0x07);
}

void DebugLineMarked(std::string_view marker, std::string_view text) {
  if (!DoorInfo.DebugLog) return;
  std::string name = DoorInfo.StateDir.str() + "DEBUG" + DoorInfo.NodeTag.str() + ".OMD";
  std::string line =
      Cut255(std::string(marker) + DateText() + "  " + TimeText() + "   " + std::string(text)) +
      "\r\n";
  plat::DosFile f;
  int rc = plat::FileAppend(f, name, plat::Share::kDenyNone);
  if (rc != 0) rc = plat::FileCreate(f, name, plat::Share::kDenyNone);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  rc = plat::FileWriteClose(f, line.data(), line.size());
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

void DebugLine(std::string_view text) {
  DebugLineMarked(" % ", text);
}

}  // namespace lotrin

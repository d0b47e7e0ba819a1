#include "door/doorinfo.h"

#include "platform/files.h"

// Where the door keeps the files it changes, when the build puts them apart
// from the program (an absolute directory); empty: beside the program.
#ifndef LOTRIN_STATE_DIR
#define LOTRIN_STATE_DIR ""
#endif

namespace lotrin {

DoorInfoRecord DoorInfo;

void DoorInfoUnitInit() {
  DoorInfo.BbsForm = ExitInfoForm::kUnknown;
  DoorInfo.ExitInfoConverted = false;
  DoorInfo.DebugLog = false;
  DoorInfo.LogPrefix = "DEBUG";
  DoorInfo.LogExtension = "OMD";
  DoorInfo.ExitPath = "";
  DoorInfo.BbsName = "";
  DoorInfo.SysopName = "";
  DoorInfo.NodeTag = "01";
  DoorInfo.ProgramDir = plat::ExecutableDir();
  std::string state = LOTRIN_STATE_DIR;
  if (state.empty()) {
    DoorInfo.StateDir = DoorInfo.ProgramDir;
  } else {
    if (state.back() != '/') state += '/';
    DoorInfo.StateDir = state;
  }
}

void DoorInfoDefaults() {
  DoorInfoRecord fresh;
  // What the unit initialisation set stays.
  fresh.BbsForm = DoorInfo.BbsForm;
  fresh.ExitInfoConverted = DoorInfo.ExitInfoConverted;
  fresh.ProgramDir = DoorInfo.ProgramDir;
  fresh.StateDir = DoorInfo.StateDir;
  fresh.SemaphoreDir = DoorInfo.SemaphoreDir;
  fresh.OutputBuffered = DoorInfo.OutputBuffered;
  fresh.LogPrefix = "ERROR";
  fresh.LogExtension = "Log";
  fresh.NodeTag = "01";
  fresh.NodeNumber = "1";
  fresh.TimeLeft = 5;
  fresh.LocalMode = true;
  fresh.GraphicsMode = Graphics::kAscii;
  DoorInfo = fresh;
}

std::string FlagText(std::uint8_t b) {
  std::string s(8, '-');
  for (int k = 0; k < 8; ++k) {
    if (b & (1u << k)) s[static_cast<std::size_t>(k)] = 'X';
  }
  return s;
}

bool BbsTypeKnown() {
  return DoorInfo.BbsForm != ExitInfoForm::kUnknown;
}

}  // namespace lotrin

#include "door/doorinfo.h"

#include "platform/files.h"

// Where the door keeps the files it changes, when the build puts them apart
// from the program (an absolute directory); empty: beside the program.
#ifndef LOTRIN_STATE_DIR
#define LOTRIN_STATE_DIR ""
#endif

namespace lotrin {

void DoorInfoUnitInit(DoorInfoRecord& door) {
  door.DebugLog = false;
  door.LogPrefix = "DEBUG";
  door.LogExtension = "OMD";
  door.ExitPath = "";
  door.BbsName = "";
  door.SysopName = "";
  door.NodeTag = "01";
  door.ProgramDir = plat::ExecutableDir();
  std::string state = LOTRIN_STATE_DIR;
  if (state.empty()) {
    door.StateDir = door.ProgramDir;
  } else {
    if (state.back() != '/') state += '/';
    door.StateDir = state;
  }
}

void DoorInfoDefaults(DoorInfoRecord& door) {
  DoorInfoRecord fresh;
  // What the unit initialisation set stays.
  fresh.ProgramDir = door.ProgramDir;
  fresh.StateDir = door.StateDir;
  fresh.SemaphoreDir = door.SemaphoreDir;
  fresh.OutputBuffered = door.OutputBuffered;
  fresh.LogPrefix = "ERROR";
  fresh.LogExtension = "Log";
  fresh.NodeTag = "01";
  fresh.NodeNumber = "1";
  fresh.TimeLeft = 5;
  fresh.LocalMode = true;
  fresh.GraphicsMode = Graphics::kAscii;
  door = fresh;
}

std::string FlagText(std::uint8_t b) {
  std::string s(8, '-');
  for (int k = 0; k < 8; ++k) {
    if (b & (1u << k)) s[static_cast<std::size_t>(k)] = 'X';
  }
  return s;
}

}  // namespace lotrin

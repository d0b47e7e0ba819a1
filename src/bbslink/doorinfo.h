// DoorInfo: the one process-wide record of the caller, the connection, the
// BBS, the drop-file paths and the kit's options.
#pragma once

#include <cstdint>
#include <string>

#include "common/bounded.h"
#include "exitinfo/ra200.h"

namespace lotrin {

struct DoorInfoRecord {
  // Caller
  Bounded<35> UserName;
  Bounded<255> Location;
  Bounded<35> BaudText;
  std::int16_t Security = 0;
  std::int16_t TimeLeft = 5;
  Bounded<8> Flags[4];
  std::uint8_t GraphicsMode = 0;  // 0 ASCII, 1 colour, 5 mono
  Bounded<2> NodeNumber = "1";
  // Connection
  std::uint8_t ComPort = 0;
  bool LocalMode = true;
  // BBS and sysop
  Bounded<255> BbsName;
  Bounded<35> SysopName;
  bool BbsIsRA110 = false;
  bool BbsIsRA200 = false;
  bool BbsIsQBBS275 = false;
  bool BbsIsQBBS276 = false;
  bool ExitInfoConverted = false;
  // Paths and files: no path is cut, as DOS cut them to 79 (or 45)
  PathText ExitPath;
  ExitInfoRa200 ExitInfo;
  PathText OnlineMessageName;
  PathText SemaphoreDir;
  PathText ProgramDir;  // the program and its art, help and bulletin
  PathText StateDir;    // the files the door changes: day files, logs; ends in "/"
  Bounded<2> NodeTag = "01";
  Bounded<5> LogPrefix;
  Bounded<3> LogExtension;
  Bounded<20> ProgramName;
  Bounded<20> StartDate;
  Bounded<10> StartTime;
  // Options
  bool MultiNode = false;
  bool DebugLog = false;
  bool OutputBuffered = false;
  bool ScoresKept = false;   // LOTRIN_SCORES=ON or SHOW: the scoreboard is kept
  bool ScoresShown = false;  // LOTRIN_SCORES=SHOW: and shown at start
  bool StatusBar = false;
  bool SysopKeys = false;
};

extern DoorInfoRecord DoorInfo;

// The drop files' names, beside ExitPath. Names are looked up without regard
// to case; the spelling shows in the debug log.
inline constexpr char kDorinfoName[] = "dorinfo1.def";
inline constexpr char kExitInfoName[] = "exitinfo.bbs";
// EXITINFO.BBS as the conversion routines name it in their debug lines.
inline constexpr char kExitInfoConversionName[] = "ExitInfo.BBS";

// The first settings, made before anything else runs.
void DoorInfoUnitInit();
// Every field to its default (kit start-up).
void DoorInfoDefaults();
// Eight characters, "X" for a set bit, flag 1 (bit 0) first.
std::string FlagText(std::uint8_t b);
bool BbsTypeKnown();

}  // namespace lotrin

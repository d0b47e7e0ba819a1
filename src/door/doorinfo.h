// The door's record: the caller, the connection, the BBS, the drop-file
// paths and the kit's options. The door's main sequence makes one and the
// console carries it.
#pragma once

#include <cstdint>
#include <string>

#include "common/bounded.h"
#include "door/exitcode.h"

namespace lotrin {

// What the caller's terminal shows; the values are the record's own bytes.
enum class Graphics : std::uint8_t {
  kAscii = 0,   // plain characters: no colour, no cursor moves
  kColour = 1,  // ANSI colour and graphics
  kMono = 5,    // ANSI graphics without colour
};

struct DoorInfoRecord {
  // Caller
  Bounded<35> UserName;
  Bounded<255> Location;
  Bounded<35> BaudText;
  std::int16_t Security = 0;
  std::int16_t TimeLeft = 5;
  Bounded<8> Flags[4];
  Graphics GraphicsMode = Graphics::kAscii;
  Bounded<2> NodeNumber = "1";
  // Connection
  std::uint8_t ComPort = 0;
  bool LocalMode = true;
  // BBS and sysop
  Bounded<255> BbsName;
  Bounded<35> SysopName;
  // Paths and files: no path is cut, as DOS cut them to 79 (or 45)
  PathText ExitPath;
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
  // The sysop's choices beyond the classic door (LOTRIN_SETTLE, LOTRIN_DAYCAP).
  bool SettleOnKitEnd = false;  // a run the kit ends is settled as a quit is
  bool DayCap = false;          // the day's winnings are counted across runs
  // What the run's end tells the sysop beside its code.
  ExitNotes Exit;
};

// The drop files' names, beside ExitPath. Names are looked up without regard
// to case; the spelling shows in the debug log.
inline constexpr char kDorinfoName[] = "dorinfo1.def";
inline constexpr char kExitInfoName[] = "exitinfo.bbs";
// EXITINFO.BBS as the conversion routines name it in their debug lines.
inline constexpr char kExitInfoConversionName[] = "ExitInfo.BBS";

// The first settings, made before anything else runs.
void DoorInfoUnitInit(DoorInfoRecord& door);
// Every field to its default (kit start-up).
void DoorInfoDefaults(DoorInfoRecord& door);
// Eight characters, "X" for a set bit, flag 1 (bit 0) first.
std::string FlagText(std::uint8_t b);

}  // namespace lotrin

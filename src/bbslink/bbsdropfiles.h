// The drop files a BBS writes for a door, as the front door reads them to
// make the door's own DORINFO1.DEF and EXITINFO.BBS, and the same files
// handed back to the BBS with the time the door settled: DORINFO1.DEF or
// DORINFOx.DEF, DOOR.SYS (the 52-line form and the shorter ones written
// before it), and DOOR32.SYS. Pure: a file's bytes in, a value or the
// file's new bytes out; which file it is, under which name and letter case,
// is the caller's to find.
//
// Every form is read as the door reads DORINFO1.DEF: a line ends in CR LF,
// LF or CR, a last line may have no end, a line that is not there is empty,
// a line keeps its first 255 characters, and a field is its line without
// the blanks around it. A text is cut to the door's bound and every control
// character in it becomes a "?"; a number is read by the door's rule
// (IntValue; the minutes left held at the 16-bit limits by IntValueHeld).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbslink/dropfile.h"
#include "common/bounded.h"

namespace lotrin {

enum class BbsDropFileKind : std::uint8_t {
  kDorinfo,  // DORINFO1.DEF, DORINFOx.DEF: 12 lines, the door's own form
  kDoorSys,  // DOOR.SYS
  kDoor32,   // DOOR32.SYS
};

// A drop file larger than this is none a BBS wrote (a DORINFO file's bound:
// 52 lines of 255 characters are some 13 KiB) and is not read.
inline constexpr std::int64_t kBbsDropFileMaxBytes = kDorinfoMaxBytes;

// DOOR32.SYS line 2 names no descriptor: "-1" for a caller on standard
// I/O, or anything that is no number of one.
inline constexpr int kNoHandle = -1;

// What a BBS's drop file says of the call. `call` is what the door's
// DORINFO1.DEF is to say of it (DorinfoFile writes it).
//
// From DOOR.SYS: line 1 the port (COM0:, 0 or nothing is a local caller,
// anything else a remote one on COM1), line 2 the speed, line 10 the
// caller's name, line 11 where from, line 15 the security level, line 19
// the minutes left, line 20 the graphics (GR is ANSI), line 35 the sysop's
// name; no BBS name ("BBS"). From DOOR32.SYS: line 1 the kind of line (0
// local), line 3 the speed, line 4 the BBS, line 6 the caller's real name
// (line 7, the alias, when it is empty), line 8 the security level, line 9
// the minutes left, line 10 the emulation (above 0 is ANSI); no location,
// the sysop "Sysop". A speed becomes "<n> BAUD,N,8,1" with n its leading
// digits (0 without any). A name is split at its first blank into first and
// last name.
struct BbsDropFile {
  BbsDropFileKind kind = BbsDropFileKind::kDorinfo;
  DorinfoCall call;
  std::int16_t node = 0;      // DOOR.SYS line 4, DOOR32.SYS line 11; 0 where none
  std::int16_t commType = 0;  // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
  int handle = kNoHandle;     // DOOR32.SYS line 2: the descriptor of the line

  friend bool operator==(const BbsDropFile&, const BbsDropFile&) = default;
};

// Reads a drop file of that kind. False, and `out` left as it was, for one
// larger than kBbsDropFileMaxBytes; any other bytes are read (an empty file
// is a local caller with no time left).
bool ReadBbsDropFile(BbsDropFileKind kind, std::string_view bytes, BbsDropFile& out);

// A caller's name split as the drop files hold it: the first word (after
// any blanks, spaces or tabs) and the rest, each trimmed and made visible.
struct CallerName {
  Bounded<35> first;
  Bounded<35> last;
};
CallerName SplitName(std::string_view name);

// The BBS's drop file with the time the door settled, `minutes` left: the
// bytes the BBS wrote with only the time's lines rewritten, each line's own
// end, every other byte and a missing last line end kept. DORINFOx.DEF line
// 12 is written as the door writes its own DORINFO1.DEF back
// (MinutesLeftText: 0 to 32767); DOOR32.SYS line 9 the same; DOOR.SYS line
// 19 the same and line 18 the seconds, 60 a minute but no more than 32767,
// the most the BBSes write there and a DOS reader's 16-bit count holds.
//
// True when the file carries the time. A file without those lines (a short
// DOOR.SYS of fewer than 19 lines, a DORINFO file of fewer than 12, an
// empty one) carries none: it comes back unchanged (false), since the BBS
// that wrote it reads no time back from it, and lines added to it would
// make it a form the BBS did not write. A DOS end-of-file mark (Ctrl-Z) on
// a line of its own at the end is no line: it stays where it is. A file
// larger than kBbsDropFileMaxBytes comes back unchanged too.
bool HandBackTimeLeft(BbsDropFileKind kind, std::string_view file, long minutes, std::string& out);

}  // namespace lotrin

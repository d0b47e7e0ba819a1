// Finding and reading the drop files: DORINFO1.DEF for the caller and the
// line, EXITINFO.BBS for the caller's flags and the record the run keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bounded.h"
#include "exitinfo/forms.h"
#include "exitinfo/ra200.h"

namespace lotrin {

struct Console;

// The BBS's EXITINFO.BBS as the run holds it: the form the BBS wrote it in
// (unknown: none the door knows, or multi-node switched off for the run),
// whether the door converted it to the RA 2.00 form at start (so that it
// goes back in the BBS's own form at the end), and the record as read, in
// that form. The game carries it and hands it to what reads or changes it.
struct BbsExitInfo {
  ExitInfoForm form = ExitInfoForm::kUnknown;
  bool converted = false;
  ExitInfoRa200 record;
};
bool BbsTypeKnown(const BbsExitInfo& bbs);

// The most bytes the door reads of a drop file; past it the file is taken
// for damaged, as one that cannot be read. A DORINFO file is 12 lines of at
// most 255 characters, some 3 KiB: 64 KiB leaves room for any lines a BBS
// adds after them. An EXITINFO.BBS is one record of at most 2363 bytes,
// kept whole with whatever a BBS writes after it: a megabyte is far beyond
// any of them, and still little to hold in memory.
inline constexpr std::int64_t kDorinfoMaxBytes = 64 * 1024;
inline constexpr std::int64_t kExitInfoMaxBytes = 1024 * 1024;

// Reads both drop files: DORINFO1.DEF into the console's record, the
// EXITINFO.BBS record into `bbs` (whose form the start-up found).
void GetDorinfo(Console& c, BbsExitInfo& bbs, std::string_view node, std::string_view path);

// The port line 4 of a DORINFO file names: the first of COM0 to COM4 found
// anywhere in it, as 0 (local) to 4, or kNoPort.
inline constexpr int kNoPort = -1;
int DorinfoPort(std::string_view line4);

// Reads exactly 12 lines of a DORINFO file (missing lines empty, each cut to
// 255); `eol` gets the line end the file uses (CR LF, LF or CR). Returns the
// DOS result of the open, 5 for a file that is no regular file or is larger
// than kDorinfoMaxBytes; a read error ends the run as a run-time error.
int ReadDorinfoLines(std::string_view name, std::vector<std::string>& lines, std::string* eol);

// The line end a DORINFO file uses: the first one in its first 4096 bytes
// (CR LF, LF or CR), CR LF when there is none.
std::string DorinfoLineEnd(std::string_view bytes);
// The bytes of a DORINFO file with line `index` (0 is the first) holding
// `text`: every other byte as the BBS wrote it, the lines after it, their
// ends and an end-of-file mark included. A file with fewer lines gets
// empty ones up to it, each with the file's line end.
std::string WithDorinfoLine(std::string_view file, std::size_t index, std::string_view text);

// Line 12 of a DORINFO file as the door writes it: the minutes left, held
// within 0 to 32767 (none left is "0": the file has no count below it).
std::string MinutesLeftText(long minutes);
// The bytes of a DORINFO file with line 12 the minutes left, written so, and
// every other byte as it was (WithDorinfoLine).
std::string WithDorinfoTimeLeft(std::string_view file, long minutes);

// What a DORINFO file says of the call, line by line, as the door takes it:
// each text without the blanks around it, cut to the door's bound, with
// every control character a "?"; the numbers by the door's rules.
struct DorinfoCall {
  Bounded<255> bbsName;          // line 1
  Bounded<35> sysopFirst;        // line 2
  Bounded<35> sysopLast;         // line 3
  int port = kNoPort;            // line 4: COM0 (local) to COM4 as 0 to 4 (DorinfoPort)
  Bounded<35> baud;              // line 5, as the BBS wrote it ("38400 BAUD,N,8,1")
  Bounded<35> userFirst;         // line 7
  Bounded<35> userLast;          // line 8
  Bounded<255> location;         // line 9
  bool ansi = true;              // line 10: anything but "0" is ANSI
  std::int16_t security = 0;     // line 11 (IntValue)
  std::int16_t minutesLeft = 0;  // line 12, held at the 16-bit limits (IntValueHeld)

  friend bool operator==(const DorinfoCall&, const DorinfoCall&) = default;
};
// The twelve lines of a DORINFO1.DEF that says `call`, each ended by CR LF:
// line 4 "COMn" (empty for kNoPort), line 6 "0", line 10 "1" or "0", line 12
// as the door writes it back (MinutesLeftText).
std::string DorinfoFile(const DorinfoCall& call);

}  // namespace lotrin

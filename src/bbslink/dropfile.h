// Finding and reading the drop files: DORINFO1.DEF for the caller and the
// line, EXITINFO.BBS for the caller's flags and the record the run keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace lotrin

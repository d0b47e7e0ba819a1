#include "bbslink/timebank.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bbslink/dropfile.h"
#include "common/text.h"
#include "console/console.h"
#include "console/output.h"
#include "console/statusbar.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "exitinfo/ra200.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {

std::int16_t TimeLimitAfter(std::uint16_t word, long minutes) {
  constexpr long kMost = 32767;
  const long limit = std::min<long>(word, kMost) + minutes;
  return static_cast<std::int16_t>(std::clamp<long>(limit, 0, kMost));
}

namespace {

std::string ExitInfoName() {
  return DoorInfo.ExitPath.str() + kExitInfoName;
}
std::string DorinfoName() {
  return DoorInfo.ExitPath.str() + kDorinfoName;
}

// Moves `minutes` between the caller's elapsed time and time limit in the
// record (sign +1 adds to the limit), and in DoorInfo.
void ChangeRecordTime(Console& c, ExitInfoRa200& rec, std::int16_t minutes, int sign) {
  rec.SetI16(ra200::kElapsed,
             SatAdd16(rec.I16(ra200::kElapsed), -sign * static_cast<long>(minutes)));
  rec.SetI16(ra200::kTmLimit,
             TimeLimitAfter(rec.U16(ra200::kTmLimit), sign * static_cast<long>(minutes)));
  DoorInfo.TimeLeft = SatAdd16(DoorInfo.TimeLeft, sign * static_cast<long>(minutes));
  if (sign < 0) MarkStatusBarChanged(c);
}

// The DORINFO file as the BBS wrote it, with line 12 the new time limit.
std::string DorinfoWithLimit(std::int16_t limit) {
  plat::DosFile f;
  int rc = plat::FileOpen(f, DorinfoName(), plat::Access::kRead, plat::Share::kDenyNone);
  if (rc == plat::kDosFileNotFound || rc == plat::kDosPathNotFound) Halt(ExitCode::kNoDorinfo);
  if (rc != 0) LOTRIN_RUNERROR(WriteFailureCode(rc));  // the write-back cannot be made
  std::string bytes;
  rc = plat::FileReadAllClose(f, bytes);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  return WithDorinfoLine(bytes, 11, limit <= 0 ? "0" : IntText(limit));
}

// EXITINFO.BBS as it is on disk: the record read as record 0, and the
// whole file, so that bytes a BBS keeps past the record go back unchanged.
// The file is opened for writing too: one the door may not change is found
// before anything has.
std::string ExitInfoFile(ExitInfoRa200& rec) {
  plat::DosFile f;
  int rc = plat::FileOpen(f, ExitInfoName(), plat::Access::kReadWrite, plat::Share::kDenyNone);
  if (rc != 0) LOTRIN_RUNERROR(WriteFailureCode(rc));  // refused: 150, as a refused write
  std::string bytes;
  rc = plat::FileReadAllClose(f, bytes);
  if (rc == 0 && bytes.size() < kExitInfoSize) rc = plat::kDosReadPastEnd;
  if (rc != 0) LOTRIN_RUNERROR(rc);
  std::copy_n(bytes.begin(), kExitInfoSize, rec.bytes.begin());
  return bytes;
}

std::string WithRecord(std::string file, const ExitInfoRa200& rec) {
  std::copy(rec.bytes.begin(), rec.bytes.end(), file.begin());
  return file;
}

// The two drop files change together or not at all, and neither is ever
// half-written: the new DORINFO file is written and flushed beside the old
// one first (a node directory that takes no new file is found before
// anything has changed), then EXITINFO is replaced in one step (written
// beside, flushed, renamed over), then the new DORINFO is renamed over the
// old one. A failure, a file-size limit's among them, leaves both as the
// BBS wrote them and ends the run with a run-time error that says what
// happened. Returns how far the caller's time left moved.
long ChangeTime(Console& c, std::int16_t minutes, int sign) {
  if (!plat::FileExists(ExitInfoName())) Halt(ExitCode::kNoExitInfo);
  if (!plat::FileExists(DorinfoName())) Halt(ExitCode::kNoDorinfo);
  ExitInfoRa200 rec;
  const std::string old = ExitInfoFile(rec);
  const std::int16_t before = DoorInfo.TimeLeft;
  ChangeRecordTime(c, rec, minutes, sign);
  plat::PendingReplace dorinfo;
  int rc =
      plat::FileReplaceBegin(dorinfo, DorinfoName(), DorinfoWithLimit(rec.I16(ra200::kTmLimit)));
  if (rc != 0) LOTRIN_RUNERROR(WriteFailureCode(rc));
  rc = plat::FileReplace(ExitInfoName(), WithRecord(old, rec));
  if (rc != 0) {
    plat::FileReplaceDrop(dorinfo);
    LOTRIN_RUNERROR(WriteFailureCode(rc));
  }
  rc = plat::FileReplaceCommit(dorinfo);
  if (rc != 0) {
    // EXITINFO goes back to what the BBS wrote, as far as it can.
    (void)plat::FileReplace(ExitInfoName(), old);
    LOTRIN_RUNERROR(WriteFailureCode(rc));
  }
  if (sign > 0) MarkStatusBarChanged(c);
  return static_cast<long>(DoorInfo.TimeLeft) - before;
}

}  // namespace

long AddTime(Console& c, std::int16_t minutes) {
  return ChangeTime(c, minutes, +1);
}

long SubtractTime(Console& c, std::int16_t minutes) {
  return ChangeTime(c, minutes, -1);
}

std::int16_t MinutesToEvent(Console& c) {
  if (!plat::FileExists(ExitInfoName())) Halt(ExitCode::kNoExitInfo);
  ExitInfoRa200 rec;
  {
    // A record that cannot be had names no event; the file ends with the block.
    plat::DosFile f;
    if (plat::FileOpen(f, ExitInfoName(), plat::Access::kRead, plat::Share::kDenyNone) == 0) {
      (void)plat::FileReadRecord(f, 0, rec.bytes.data(), kExitInfoSize);
    }
  }
  int result = 1440;
  if (rec.U8(ra200::kEventForced) != 0 && rec.U8(ra200::kEventStatus) == 1) {
    std::string t = rec.Str(ra200::kEventTime, 5);
    // A part that is no number, or no hour or minute of a day, counts as 0:
    // the minutes to the event stay within a day.
    int hh = IntValue(t.substr(0, 2));
    int mm = t.size() > 3 ? IntValue(t.substr(3, 2)) : 0;
    if (hh < 0 || hh > 23) hh = 0;
    if (mm < 0 || mm > 59) mm = 0;
    plat::WallTime now = plat::Now();
    int nowMin = now.hour * 60 + now.minute;
    int event = hh * 60 + mm;
    if (nowMin > event) {
      result = 1440 - nowMin + event;
    } else if (nowMin == event) {
      result = 1;
    } else {
      result = event - nowMin;
    }
    if (result > 6) result -= 5;
  }
  MarkStatusBarChanged(c);
  return static_cast<std::int16_t>(result);
}

void BankDeposit(Console& c, std::string_view dir, std::string_view name, std::int16_t minutes) {
  std::string file = std::string(dir) + "THEBANK.EXT";
  std::string line = std::string(name.substr(0, 30)) + ":" + IntText(minutes) + "\r\n";
  plat::DosFile f;
  int rc = plat::FileExists(file) ? plat::FileAppend(f, file, plat::Share::kDenyNone)
                                  : plat::FileCreate(f, file, plat::Share::kDenyNone);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  rc = plat::FileWriteClose(f, line.data(), line.size());
  if (rc != 0) LOTRIN_RUNERROR(rc);
  MarkStatusBarChanged(c);
}

}  // namespace lotrin

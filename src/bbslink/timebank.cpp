#include "bbslink/timebank.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "bbslink/dropfile.h"
#include "bbslink/exitconvert.h"
#include "common/text.h"
#include "console/console.h"
#include "console/output.h"
#include "console/statusbar.h"
#include "console/video.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "exitinfo/ra200.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {

std::int16_t TimeLimitAfter(std::int16_t word, long minutes) {
  constexpr long kMost = 32767;
  const long limit = std::max<long>(word, 0) + minutes;
  return static_cast<std::int16_t>(std::clamp<long>(limit, 0, kMost));
}

ExitInfoRa200 CallExitInfo(long minutes) {
  ExitInfoRa200 rec;
  rec.SetI16(ra200::kTmLimit, TimeLimitAfter(0, minutes));
  return rec;
}

std::string ExitInfoFileBytes(std::string_view before, const ExitInfoRa200& rec) {
  std::string out(rec.bytes.begin(), rec.bytes.end());
  if (before.size() > out.size()) out += before.substr(out.size());
  return out;
}

namespace {

std::string ExitInfoName(const DoorInfoRecord& door) {
  return door.ExitPath.str() + kExitInfoName;
}
std::string DorinfoName(const DoorInfoRecord& door) {
  return door.ExitPath.str() + kDorinfoName;
}

// Moves `minutes` between the caller's elapsed time and time limit in the
// record (sign +1 adds to the limit). No minute moved changes neither word.
void ChangeRecordTime(ExitInfoRa200& rec, std::int16_t minutes, int sign) {
  if (minutes == 0) return;
  rec.SetI16(ra200::kElapsed,
             SatAdd16(rec.I16(ra200::kElapsed), -sign * static_cast<long>(minutes)));
  rec.SetI16(ra200::kTmLimit,
             TimeLimitAfter(rec.I16(ra200::kTmLimit), sign * static_cast<long>(minutes)));
}

// A drop file that opened but is no regular file, or is larger than its
// bound, is no drop file the door can read (one put in its place since the
// start): the run ends as without it, the sysop told which and why.
void CheckDropFile(DoorInfoRecord& door, const plat::DosFile& f, const std::string& name,
                   std::int64_t maxBytes, ExitCode code) {
  const int rc = plat::FileReadable(f, maxBytes);
  if (rc != 0) Halt(door.Exit, code, FileProblem(name, rc, maxBytes));
}

// The DORINFO file as the BBS wrote it, with line 12 the new time limit
// (as it was when no minute moved).
std::string DorinfoWithLimit(DoorInfoRecord& door, std::int16_t limit, bool changed) {
  plat::DosFile f;
  int rc = plat::FileOpen(f, DorinfoName(door), plat::Access::kRead, plat::Share::kDenyNone);
  if (rc == plat::kDosFileNotFound || rc == plat::kDosPathNotFound) Halt(ExitCode::kNoDorinfo);
  if (rc != 0) LOTRIN_RUNERROR(WriteFailureCode(rc));  // the write-back cannot be made
  CheckDropFile(door, f, DorinfoName(door), kDorinfoMaxBytes, ExitCode::kNoDorinfo);
  std::string bytes;
  rc = plat::FileReadAllClose(f, bytes, kDorinfoMaxBytes);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  if (!changed) return bytes;
  return WithDorinfoTimeLeft(bytes, limit);
}

// A file of the write-back that cannot be written, for the sysop: the
// run-time error that follows says no more than how it failed.
void CannotWrite(Console& c, const std::string& file, int rc) {
  StdOutLine(c, "Cannot write " + FileProblem(file, rc));
}

// EXITINFO.BBS as it is on disk: the record read as record 0, and the
// whole file, so that bytes a BBS keeps past the record go back unchanged.
// The file is opened for writing too: one the door may not change is found
// before anything has.
std::string ExitInfoFile(Console& c, ExitInfoRa200& rec) {
  plat::DosFile f;
  int rc =
      plat::FileOpen(f, ExitInfoName(c.door), plat::Access::kReadWrite, plat::Share::kDenyNone);
  if (rc != 0) {
    CannotWrite(c, ExitInfoName(c.door), rc);
    LOTRIN_RUNERROR(WriteFailureCode(rc));  // refused: 150, as a refused write
  }
  CheckDropFile(c.door, f, ExitInfoName(c.door), kExitInfoMaxBytes, ExitCode::kNoExitInfo);
  std::string bytes;
  rc = plat::FileReadAllClose(f, bytes, kExitInfoMaxBytes);
  if (rc == 0 && bytes.size() < kExitInfoSize) rc = plat::kDosReadPastEnd;
  if (rc != 0) LOTRIN_RUNERROR(rc);
  std::copy_n(bytes.begin(), kExitInfoSize, rec.bytes.begin());
  return bytes;
}

}  // namespace

// The two drop files change together or not at all, and neither is ever
// half-written: both new files are written and flushed beside the old
// ones first (a node directory that takes no new file, a full disk or a
// file-size limit is found before anything has changed), and only then
// renamed over them. A failure leaves both as the BBS wrote them and ends
// the run with a run-time error that says what happened.
void PrepareTimeChange(Console& c, TimeChange& t, std::int16_t minutes, int sign, bool handBack) {
  if (!plat::FileExists(ExitInfoName(c.door))) Halt(ExitCode::kNoExitInfo);
  if (!plat::FileExists(DorinfoName(c.door))) Halt(ExitCode::kNoDorinfo);
  ExitInfoRa200 rec;
  t.exitInfoBefore = ExitInfoFile(c, rec);
  ChangeRecordTime(rec, minutes, sign);
  t.timeLeft = SatAdd16(c.door.TimeLeft, sign * static_cast<long>(minutes));
  t.moved = static_cast<long>(t.timeLeft) - c.door.TimeLeft;
  int rc = plat::FileReplaceBegin(t.dorinfo, DorinfoName(c.door),
                                  DorinfoWithLimit(c.door, rec.I16(ra200::kTmLimit), minutes != 0));
  if (rc != 0) {
    CannotWrite(c, DorinfoName(c.door), rc);
    LOTRIN_RUNERROR(WriteFailureCode(rc));
  }
  std::string exitInfo;
  t.handedBack = handBack && HandBackRecord(c.door, c.door.ExitPath.str(), rec, exitInfo);
  if (!t.handedBack) exitInfo = ExitInfoFileBytes(t.exitInfoBefore, rec);
  rc = plat::FileReplaceBegin(t.exitInfo, ExitInfoName(c.door), exitInfo);
  if (rc != 0) {
    plat::FileReplaceDrop(t.dorinfo);
    CannotWrite(c, ExitInfoName(c.door), rc);
    LOTRIN_RUNERROR(WriteFailureCode(rc));
  }
}

void TimeChanged(Console& c, const TimeChange& t) {
  if (t.handedBack) HandedBack(c.door, c.door.ExitPath.str());
  c.door.TimeLeft = t.timeLeft;
  MarkStatusBarChanged(c);
}

namespace {

long ChangeTime(Console& c, std::int16_t minutes, int sign) {
  TimeChange t;
  PrepareTimeChange(c, t, minutes, sign, false);
  std::size_t done = 0;
  const int rc = plat::FileReplaceCommitAll({&t.exitInfo, &t.dorinfo}, &done);
  if (rc != 0) {
    // EXITINFO goes back to what the BBS wrote, as far as it can.
    if (done == 1) (void)plat::FileReplace(ExitInfoName(c.door), t.exitInfoBefore);
    LOTRIN_RUNERROR(WriteFailureCode(rc));
  }
  TimeChanged(c, t);
  return t.moved;
}

}  // namespace

long AddTime(Console& c, std::int16_t minutes) {
  return ChangeTime(c, minutes, +1);
}

long SubtractTime(Console& c, std::int16_t minutes) {
  return ChangeTime(c, minutes, -1);
}

std::int16_t MinutesToEvent(Console& c) {
  if (!plat::FileExists(ExitInfoName(c.door))) Halt(ExitCode::kNoExitInfo);
  ExitInfoRa200 rec;
  {
    // A record that cannot be had names no event; the file ends with the block.
    plat::DosFile f;
    if (plat::FileOpen(f, ExitInfoName(c.door), plat::Access::kRead, plat::Share::kDenyNone) == 0 &&
        plat::FileReadable(f, kExitInfoMaxBytes) == 0) {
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
  if (rc != 0) {
    CannotWrite(c, file, rc);
    LOTRIN_RUNERROR(rc);
  }
  rc = plat::FileWriteClose(f, line.data(), line.size());
  if (rc != 0) LOTRIN_RUNERROR(rc);
  MarkStatusBarChanged(c);
}

}  // namespace lotrin

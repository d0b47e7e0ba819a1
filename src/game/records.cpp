// The game's per-day files in the door's state directory (beside the
// program unless the build puts them apart): the date file, the callers who
// broke the bank today, and the turns played today.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "console/output.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "game/daycap.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

constexpr int kRetryLimit = 300;            // attempts of the open-retry rule
constexpr int kDayFileAttempts = 50;        // the date file, and erasing a day file
constexpr int kBarredAttempts = 100;        // reading the barred list
constexpr int kTurnsAttempts = 200;         // reading the turns file
constexpr int kLockWaitMs = 5000;           // how long a node waits for another's turns update
constexpr std::size_t kTurnsLineMax = 255;  // a turns-file line as the reader cuts it
constexpr std::size_t kNameMax = 35;        // the name part of a turns-file line

constexpr plat::TextOpen kBarredRead = {.share = plat::Share::kDenyWrite,
                                        .attempts = kBarredAttempts,
                                        .giveUp = plat::GiveUp::kOnMissing};
constexpr plat::TextOpen kTurnsRead = {.share = plat::Share::kDenyWrite,
                                       .attempts = kTurnsAttempts,
                                       .giveUp = plat::GiveUp::kOnFileMissing,
                                       .maxLen = kTurnsLineMax};

std::string InStateDir(const DoorInfoRecord& door, const char* name) {
  return door.StateDir.str() + name;
}
std::string DateFile(const DoorInfoRecord& door) {
  return InStateDir(door, "Lotrin.DTE");
}
std::string BarredFile(const DoorInfoRecord& door) {
  return InStateDir(door, "Lotrin.USR");
}
std::string TurnsFile(const DoorInfoRecord& door) {
  return InStateDir(door, "Lotrin.TRN");
}
std::string TurnsLock(const DoorInfoRecord& door) {
  return InStateDir(door, "Lotrin.LCK");
}

int OpenOnce(plat::DosFile& f, std::string_view name, OpenFor mode) {
  switch (mode) {
    case OpenFor::kRead:
      return plat::FileOpen(f, name, plat::Access::kRead, plat::Share::kDenyWrite);
    case OpenFor::kAppend: return plat::FileAppend(f, name, plat::Share::kDenyWrite);
    case OpenFor::kCreate: return plat::FileCreate(f, name, plat::Share::kDenyWrite);
  }
  return plat::kDosAccessDenied;
}

// Opens a day file deny-write with a few immediate attempts while another
// node holds it; a missing file or path ends them at once.
bool OpenBounded(plat::DosFile& f, std::string_view name, plat::Access access, int attempts) {
  return plat::FileOpenRetry(f, name, access, plat::Share::kDenyWrite, attempts,
                             plat::GiveUp::kOnMissing) == plat::kDosOk;
}

void CloseOrFail(plat::DosFile& f) {
  int rc = plat::FileClose(f);
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

// True when a turns-file line (as the reader gives it) is the caller's:
// its name part, the text before the last colon (a count never holds one)
// cut to 35 characters, is the caller's name exactly. `count` gets the
// value of the at most 4 characters after that colon; a count below zero
// is no turns at all (it would lend the caller extra ones).
bool IsCallersLine(std::string_view line, std::string_view player, std::int16_t& count) {
  line = line.substr(0, kTurnsLineMax);
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos) return false;
  if (line.substr(0, std::min(colon, kNameMax)) != player) return false;
  count = std::max<std::int16_t>(IntValue(line.substr(colon + 1, 4)), 0);
  return true;
}

// Erases a day file once no other node holds it; left alone when one keeps
// it through all the attempts.
void DeleteDayFile(const std::string& name) {
  plat::DosFile f;
  if (!OpenBounded(f, name, plat::Access::kRead, kDayFileAttempts)) return;
  CloseOrFail(f);
  int rc = plat::FileErase(name);
  if (rc != 0 && rc != plat::kDosFileNotFound) LOTRIN_RUNERROR(rc);
}

// The open-retry rule's step for a missing file: create it empty (refused
// while another node holds it) and open it on the next attempt. A path that
// is gone ends the retrying.
int CreateMissing(std::string_view name) {
  plat::DosFile c;
  int cr = plat::FileCreate(c, name, plat::Share::kDenyNone);
  if (cr == plat::kDosPathNotFound) return cr;
  if (cr != 0 && cr != plat::kDosAccessDenied) LOTRIN_RUNERROR(cr);
  if (cr == 0) CloseOrFail(c);
  return plat::kDosFileNotFound;
}

// A day number the date file may hold: whole and positive. Anything else
// (a file cut short by a crash, bytes that are no number) is no date.
bool IsDayNumber(double v) {
  return v >= 1 && v < 1e8 && static_cast<double>(static_cast<std::int32_t>(v)) == v;
}

// A failed close of a day file ends the run before a read error does.
void CheckText(const plat::TextResult& t) {
  if (t.close != 0) LOTRIN_RUNERROR(t.close);
  if (t.read != 0) LOTRIN_RUNERROR(t.read);
}

// The turns file with the caller's line for `played` more turns: every
// line that is not the caller's stays byte for byte (a last line without
// its end gets one), the caller's lines go, and one line with the count the
// file held plus `played` comes last.
std::string WithCallersTurns(const std::string& old, std::string_view player, long played) {
  std::int16_t recorded = 0;
  std::string content;
  for (const plat::LineSpan& l : plat::SplitLines(old)) {
    std::int16_t n = 0;
    if (IsCallersLine(std::string_view(old).substr(l.start, l.textEnd - l.start), player, n)) {
      recorded = n;  // a later line overrides an earlier one
      continue;
    }
    content.append(old, l.start, l.next - l.start);
    if (l.next == l.textEnd) content += "\r\n";
  }
  return content + std::string(player) + ":" + IntText(SatAdd16(recorded, played)) + "\r\n";
}

}  // namespace

int OpenWithRetry(plat::DosFile& f, std::string_view name, OpenFor mode) {
  // Access denied, or any other result but a missing path: bounded the same way.
  return plat::RetryOpen(kRetryLimit, plat::GiveUp::kOnPathMissing, [&] {
    const int orc = OpenOnce(f, name, mode);
    if (orc == plat::kDosFileNotFound && mode != OpenFor::kCreate) return CreateMissing(name);
    return orc;
  });
}

double DayNumber(int y, int m, int d) {
  if (d < 1 || d > 31 || m < 1) return -1;
  if (y < 100) y += 1900;
  long a = (m - 14) / 12;
  long r = d - 32075 + 1461L * (y + 4800 + a) / 4 + 367L * (m - 2 - 12 * a) / 12 -
           3 * ((y + 4900 + a) / 100) / 4;
  return static_cast<double>(r);
}

// A real is 6 bytes: exponent byte biased by 129 (0: the value 0), then 39
// bits of fraction below an implied 1, the sign in the top bit of the last
// byte. It is built from the double's own fields, v = (1 + f / 2^52) *
// 2^(x - 1023): f rounded to 39 bits (halves up), x rebiased. Day numbers
// are far inside the range a real can hold.
void RealToBytes(double v, std::uint8_t out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  if (v == 0) return;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const bool neg = (bits >> 63) != 0;
  int x = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = ((bits & ((1ULL << 52) - 1)) + (1ULL << 12)) >> 13;
  if (m >= (1ULL << 39)) {
    m = 0;
    ++x;
  }
  out[0] = static_cast<std::uint8_t>(x - 1023 + 129);
  for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<std::uint8_t>(m >> (8 * i));
  if (neg) out[5] |= 0x80;
}

double BytesToReal(const std::uint8_t in[6]) {
  if (in[0] == 0) return 0;
  std::uint64_t m = 0;
  for (int i = 0; i < 5; ++i) m |= static_cast<std::uint64_t>(in[1 + i]) << (8 * i);
  const std::uint64_t sign = ((m >> 39) & 1) << 63;
  m &= (1ULL << 39) - 1;
  const auto x = static_cast<std::uint64_t>(in[0] - 129 + 1023);
  return std::bit_cast<double>(sign | (x << 52) | (m << 13));
}

// What the date file says of today: its date is today's, or it is another
// (or no date at all: a new day), or the file cannot be had (nothing is
// reset then). Only for a new day does the file stay open in `f`, deny-write.
enum class DateSays { kToday, kNewDay, kNoFile };
DateSays ReadDate(DoorInfoRecord& door, plat::DosFile& f, double today) {
  // Beside the program the date file is the sysop's to put there, and
  // without it nothing is reset. A state directory of the door's own starts
  // with none: the door makes it, empty (never over one another node has
  // just made), and so holds it like an opened one; no date, a new day.
  const bool made = door.StateDir != door.ProgramDir &&
                    plat::FileCreateNew(f, DateFile(door), plat::Share::kDenyWrite) == plat::kDosOk;
  if (!made && !OpenBounded(f, DateFile(door), plat::Access::kReadWrite, kDayFileAttempts)) {
    return DateSays::kNoFile;
  }
  // A device (a link to /dev/zero reads as the zero date) or a file far
  // past any date file is no date file: nothing is reset by it.
  const int readable = plat::FileReadable(f, kDayFileMaxBytes);
  if (readable != 0) {
    DebugLine(door, FileProblem(DateFile(door), readable, kDayFileMaxBytes) +
                        ": no daily reset this run");
    CloseOrFail(f);
    return DateSays::kNoFile;
  }
  std::uint8_t rec[6] = {};
  std::size_t got = 0;
  const int rc = plat::FileRead(f, rec, sizeof rec, &got);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  const bool dated = got == sizeof rec && IsDayNumber(BytesToReal(rec));
  if (dated && BytesToReal(rec) == today) {
    CloseOrFail(f);
    return DateSays::kToday;
  }
  if (!dated) DebugLine(door, "Lotrin.DTE holds no date: a new day");
  return DateSays::kNewDay;
}

void DailyReset(Game& g) {
  Console& c = g.con;
  g.state.NewDay = false;
  plat::WallTime t = plat::Now();
  const double today = DayNumber(t.year, t.month, t.day);
  // The date is read, and a new day cleared, under the lock that
  // settlements hold: of the doors that start on a new day one clears the
  // day, and every other one reads the date it wrote. No door goes by a date
  // file another has replaced meanwhile, and no settlement comes between a
  // door's look at the date and its clearing of the day. Without the lock
  // in the time a settlement takes, nothing is reset this run.
  plat::FileLock lock;
  if (!plat::LockAcquire(lock, TurnsLock(g.door), kLockWaitMs)) {
    DebugLine(g.door, "Lotrin.LCK kept by another node: no daily reset this run");
    return;
  }
  plat::DosFile f;
  if (ReadDate(g.door, f, today) != DateSays::kNewDay) return;
  g.state.NewDay = true;
  // Yesterday's lists go before today is written down: a run that ends
  // in between leaves yesterday's date, and the next run clears again.
  DeleteDayFile(BarredFile(g.door));
  DeleteDayFile(TurnsFile(g.door));
  if (g.door.DayCap) DeleteDayFile(WonFile(g.door));
  ScoresNewDay(c);
  std::uint8_t rec[6];
  RealToBytes(today, rec);
  const int wr = plat::FileReplace(DateFile(g.door), std::string(reinterpret_cast<char*>(rec), 6),
                                   plat::Owner::kWriter);
  CloseOrFail(f);  // held deny-write until the new date is in place
  if (wr != 0) LOTRIN_RUNERROR(wr);
}

bool IsBarredToday(Game& g) {
  if (!plat::FileExists(BarredFile(g.door))) return false;
  const std::string me = UpperCase(g.state.PlayerName.str());
  bool found = false;
  const plat::TextResult t = plat::ReadTextFile(
      BarredFile(g.door), kBarredRead, kDayFileMaxBytes, [&](const std::string& line) {
        found = UpperCase(line) == me;
        return found ? plat::Visit::kStop : plat::Visit::kNext;
      });
  if (t.open != 0) return false;
  CheckText(t);
  return found;
}

void LoadTurnsToday(Game& g) {
  g.state.TurnsAtStart = g.state.TurnsToday;
  if (!plat::FileExists(TurnsFile(g.door))) return;
  const plat::TextResult t = plat::ReadTextFile(
      TurnsFile(g.door), kTurnsRead, kDayFileMaxBytes, [&g](const std::string& line) {
        std::int16_t n = 0;
        if (IsCallersLine(line, g.state.PlayerName.str(), n)) g.state.TurnsToday = n;
        return plat::Visit::kNext;
      });
  g.state.TurnsAtStart = g.state.TurnsToday;
  if (t.open == plat::kDosFileNotFound) return;  // deleted by a new day meanwhile
  // Held by another node throughout, or no file to read (a device, a named
  // pipe, one far too large): the sysop is told which file it is.
  if (t.open != 0) {
    Halt(g.door.Exit, ExitCode::kMissingScreen,
         FileProblem(TurnsFile(g.door), t.open, kDayFileMaxBytes));
  }
  CheckText(t);
}

namespace {

// A day file read whole for its rewrite, under the settlement's lock; its
// name goes to *failed first, for the sysop's line should anything fail.
int ReadDayFile(const std::string& name, std::string& text, std::string* failed) {
  if (failed != nullptr) *failed = name;
  plat::DosFile f;
  const int rc = OpenWithRetry(f, name, OpenFor::kRead);
  if (rc != 0) return rc;
  return plat::FileReadAllClose(f, text, kDayFileMaxBytes);
}

}  // namespace

int PrepareTurns(Game& g, plat::PendingReplace& r, std::string* failed) {
  std::string old;
  const int rc = ReadDayFile(TurnsFile(g.door), old, failed);
  if (rc != 0) return rc;
  const long played = static_cast<long>(g.state.TurnsToday) - g.state.TurnsAtStart;
  return plat::FileReplaceBegin(r, TurnsFile(g.door),
                                WithCallersTurns(old, g.state.PlayerName.str(), played),
                                plat::Owner::kWriter);
}

int PrepareBarred(Game& g, plat::PendingReplace& r, std::string* failed) {
  std::string list;
  const int rc = ReadDayFile(BarredFile(g.door), list, failed);
  if (rc != 0) return rc;
  // The lines there stay byte for byte; one that lost its end gets one.
  if (!list.empty() && list.back() != '\n' && list.back() != '\r') list += "\r\n";
  return plat::FileReplaceBegin(r, BarredFile(g.door),
                                list + UpperCase(g.state.PlayerName.str()) + "\r\n",
                                plat::Owner::kWriter);
}

std::string DayFilesLock(const DoorInfoRecord& door) {
  return TurnsLock(door);
}

namespace {

// One day file's update on its own, under the lock.
template <class Prepare>
int UpdateDayFile(DoorInfoRecord& door, std::string* failed, Prepare&& prepare) {
  plat::FileLock lock;
  int why = 0;
  if (!plat::LockAcquire(lock, TurnsLock(door), kLockWaitMs, &why)) {
    if (failed != nullptr) *failed = TurnsLock(door);
    return why != 0 ? why : kTurnsLockBusy;
  }
  plat::PendingReplace r;
  const int rc = prepare(r, failed);
  return rc != 0 ? rc : plat::FileReplaceCommit(r);
}

}  // namespace

int SaveTurnsToday(Game& g, std::string* failed) {
  return UpdateDayFile(g.door, failed, [&g](plat::PendingReplace& r, std::string* why) {
    return PrepareTurns(g, r, why);
  });
}

int AddToBarredList(Game& g, std::string* failed) {
  return UpdateDayFile(g.door, failed, [&g](plat::PendingReplace& r, std::string* why) {
    return PrepareBarred(g, r, why);
  });
}

}  // namespace lotrin

// The game's per-day files beside the program: the date file, the callers
// who broke the bank today, and the turns played today.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bbslink/doorinfo.h"
#include "bbslink/text.h"
#include "console/output.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

constexpr int kRetryLimit = 300;      // attempts of the open-retry rule
constexpr int kDayFileAttempts = 50;  // the date file, and erasing a day file
constexpr int kBarredAttempts = 100;  // reading the barred list
constexpr int kTurnsAttempts = 200;   // reading the turns file
constexpr int kLockWaitMs = 5000;     // how long a node waits for another's turns update

constexpr plat::TextOpen kBarredRead = {.share = plat::Share::kDenyWrite,
                                        .attempts = kBarredAttempts,
                                        .giveUp = plat::GiveUp::kOnMissing};
constexpr plat::TextOpen kTurnsRead = {.share = plat::Share::kDenyWrite,
                                       .attempts = kTurnsAttempts,
                                       .giveUp = plat::GiveUp::kOnFileMissing};

std::string InProgramDir(const char* name) {
  return DoorInfo.ProgramDir.str() + name;
}
std::string DateFile() {
  return InProgramDir("Lotrin.DTE");
}
std::string BarredFile() {
  return InProgramDir("Lotrin.USR");
}
std::string TurnsFile() {
  return InProgramDir("Lotrin.TRN");
}
std::string TurnsLock() {
  return InProgramDir("Lotrin.LCK");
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

// The name part of a turns-file line: the text before its first colon, at
// most 35 characters.
std::string NamePart(const std::string& line) {
  std::size_t colon = line.find(':');
  return line.substr(0, std::min<std::size_t>(colon, 35));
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

// The day number of today into the open date file, unless it holds that
// already; a new number there is a new day. The file is closed on return.
// 0, or the DOS result of the step that failed.
int StampDateFile(plat::DosFile f, double today) {
  std::uint8_t rec[6];
  int rc = plat::FileReadRecord(f, 0, rec, 6);
  if (rc != 0) return rc;
  if (BytesToReal(rec) == today) return plat::FileClose(f);
  GameState.NewDay = true;
  RealToBytes(today, rec);
  rc = plat::FileSeek(f, 0);
  if (rc == 0) rc = plat::FileTruncate(f);
  if (rc == 0) rc = plat::FileWrite(f, rec, 6);
  if (rc != 0) return rc;
  return plat::FileClose(f);
}

// A failed close of a day file ends the run before a read error does.
void CheckText(const plat::TextResult& t) {
  if (t.close != 0) LOTRIN_RUNERROR(t.close);
  if (t.read != 0) LOTRIN_RUNERROR(t.read);
}

// The caller's line replaces any earlier ones. Nodes settling at the same
// moment take turns through a lock, and the new file is written beside the
// old one and renamed over it, so no node's count is lost and a crash never
// leaves half a file. The lock is released on return; 0, also when the lock
// or the file was never had, or the DOS result of the step that failed.
int ReplaceTurnsLine() {
  plat::FileLock lock;
  if (!plat::LockAcquire(lock, TurnsLock(), kLockWaitMs)) return 0;
  plat::DosFile f;
  // The rule may give up: another node kept the file, or the path is gone.
  if (!OpenWithRetry(f, TurnsFile(), OpenFor::kRead)) return 0;
  std::string content;
  const plat::TextResult t = plat::ReadLines(std::move(f), 255, [&](const std::string& line) {
    bool mine = line.find(':') != std::string::npos && NamePart(line) == GameState.PlayerName.str();
    if (!mine) content += line + "\r\n";
    return plat::Visit::kNext;
  });
  if (t.close != 0) return t.close;
  if (t.read != 0) return t.read;
  content += GameState.PlayerName.str() + ":" + IntText(GameState.TurnsToday) + "\r\n";
  return plat::FileReplace(TurnsFile(), content);
}

}  // namespace

bool OpenWithRetry(plat::DosFile& f, std::string_view name, OpenFor mode) {
  // Access denied, or any other result but a missing path: bounded the same way.
  const int rc = plat::RetryOpen(kRetryLimit, plat::GiveUp::kOnPathMissing, [&] {
    const int orc = OpenOnce(f, name, mode);
    if (orc == plat::kDosFileNotFound && mode != OpenFor::kCreate) return CreateMissing(name);
    return orc;
  });
  return rc == plat::kDosOk;
}

double DayNumber(int y, int m, int d) {
  if (d < 1 || d > 31 || m < 1) return -1;
  if (y < 100) y += 1900;
  long a = (m - 14) / 12;
  long r = d - 32075 + 1461L * (y + 4800 + a) / 4 + 367L * (m - 2 - 12 * a) / 12 -
           3 * ((y + 4900 + a) / 100) / 4;
  return static_cast<double>(r);
}

void RealToBytes(double v, std::uint8_t out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  if (v == 0) return;
  bool neg = v < 0;
  if (neg) v = -v;
  int e = 0;
  double frac = std::frexp(v, &e);  // v = frac * 2^e, frac in [0.5, 1)
  // v = (1 + m / 2^39) * 2^(e - 1): exponent byte is e - 1 + 129.
  double mant = (frac * 2 - 1) * 549755813888.0;  // 2^39
  auto m = static_cast<std::uint64_t>(std::llround(mant));
  if (m >= (1ULL << 39)) {
    m = 0;
    ++e;
  }
  out[0] = static_cast<std::uint8_t>(e - 1 + 129);
  for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<std::uint8_t>(m >> (8 * i));
  if (neg) out[5] |= 0x80;
}

double BytesToReal(const std::uint8_t in[6]) {
  if (in[0] == 0) return 0;
  std::uint64_t m = 0;
  for (int i = 0; i < 5; ++i) m |= static_cast<std::uint64_t>(in[1 + i]) << (8 * i);
  bool neg = (m >> 39) & 1;
  m &= (1ULL << 39) - 1;
  double v = std::ldexp(1.0 + static_cast<double>(m) / 549755813888.0, in[0] - 129);
  return neg ? -v : v;
}

void DailyReset() {
  GameState.NewDay = false;
  plat::WallTime t = plat::Now();
  double today = DayNumber(t.year, t.month, t.day);
  plat::DosFile f;
  if (!OpenBounded(f, DateFile(), plat::Access::kReadWrite, kDayFileAttempts)) return;
  const int rc = StampDateFile(std::move(f), today);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  if (!GameState.NewDay) return;
  DeleteDayFile(BarredFile());
  DeleteDayFile(TurnsFile());
}

bool IsBarredToday() {
  if (!FileExists(BarredFile())) return false;
  const std::string me = UpperCase(GameState.PlayerName.str());
  bool found = false;
  const plat::TextResult t =
      plat::ReadTextFile(BarredFile(), kBarredRead, [&](const std::string& line) {
        found = UpperCase(line) == me;
        return found ? plat::Visit::kStop : plat::Visit::kNext;
      });
  if (t.open != 0) return false;
  CheckText(t);
  return found;
}

void LoadTurnsToday() {
  if (!FileExists(TurnsFile())) return;
  const plat::TextResult t =
      plat::ReadTextFile(TurnsFile(), kTurnsRead, [](const std::string& line) {
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && NamePart(line) == GameState.PlayerName.str()) {
          GameState.TurnsToday = IntValue(line.substr(colon + 1, 4));
        }
        return plat::Visit::kNext;
      });
  if (t.open == plat::kDosFileNotFound) return;     // deleted by a new day meanwhile
  if (t.open != 0) Halt(ExitCode::kMissingScreen);  // held by another node throughout
  CheckText(t);
}

void SaveTurnsToday() {
  const int rc = ReplaceTurnsLine();
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

void AddToBarredList() {
  plat::DosFile f;
  if (!OpenWithRetry(f, BarredFile(), OpenFor::kAppend)) return;
  const std::string line = UpperCase(GameState.PlayerName.str()) + "\r\n";
  const int rc = plat::FileWriteClose(f, line.data(), line.size());
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

}  // namespace lotrin

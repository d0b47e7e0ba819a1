// "Lotrin.WON": a first line "Day " and the day number it counts for, then
// one line per caller who won today: the name exactly as the drop file gave
// it, a colon and the minutes won today. A file of another day counts for
// nothing (it is left from a day the cap was off when the day began); the
// daily reset deletes it with the day's other files.
#include "game/daycap.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace lotrin {
namespace {

constexpr int kReadAttempts = 200;    // as the turns file is read
constexpr int kRetryLimit = 300;      // the open-retry rule
constexpr std::size_t kNameMax = 35;  // a name as the turns file keeps it
constexpr std::int32_t kMostMinutes = 32767;

std::string DayLine() {
  const plat::WallTime t = plat::Now();
  return "Day " + IntText(static_cast<long>(DayNumber(t.year, t.month, t.day)));
}

// The minutes a line holds for the caller `player`; false when it is not
// the caller's (the name part, before the last colon, cut to 35
// characters).
bool CallersMinutes(std::string_view line, std::string_view player, std::int32_t& minutes) {
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos) return false;
  if (line.substr(0, std::min(colon, kNameMax)) != player) return false;
  minutes = std::clamp<std::int32_t>(IntValue(line.substr(colon + 1, 5)), 0, kMostMinutes);
  return true;
}

// The caller's minutes won today by the file; false when it cannot be read.
bool ReadWonToday(Game& g, std::int32_t& won) {
  won = 0;
  if (!plat::FileExists(WonFile(g.door))) return true;
  const std::string day = DayLine();
  bool first = true;
  const plat::TextResult t =
      plat::ReadTextFile(WonFile(g.door),
                         {.share = plat::Share::kDenyWrite,
                          .attempts = kReadAttempts,
                          .giveUp = plat::GiveUp::kOnFileMissing},
                         kDayFileMaxBytes, [&](const std::string& line) {
                           if (first) {
                             first = false;
                             return line == day ? plat::Visit::kNext : plat::Visit::kStop;
                           }
                           std::int32_t m = 0;
                           if (CallersMinutes(line, g.state.PlayerName.str(), m))
                             won = m;  // a later line overrides an earlier one
                           return plat::Visit::kNext;
                         });
  if (t.open == plat::kDosFileNotFound) return true;  // deleted by a new day meanwhile
  return t.open == 0 && t.read == 0 && t.close == 0;
}

void SetLimit(Game& g) {
  g.state.BankLimit = g.state.StartMinutes + g.state.MaxWinMinutes - g.state.WonToday;
}

}  // namespace

std::string WonFile(const DoorInfoRecord& door) {
  return door.StateDir.str() + "Lotrin.WON";
}

void LoadWonToday(Game& g) {
  if (!g.door.DayCap) return;
  std::int32_t won = 0;
  // Not readable for all the attempts: no winnings known, as with the turns
  // file's other lists.
  if (ReadWonToday(g, won)) g.state.WonToday = won;
  SetLimit(g);
}

bool DayCapReached(Game& g) {
  return g.door.DayCap && g.state.WonToday >= g.state.MaxWinMinutes;
}

void RefreshDayCap(Game& g) {
  if (!g.door.DayCap) return;
  std::int32_t won = 0;
  if (ReadWonToday(g, won)) g.state.WonToday = std::max(won, g.state.WonToday);
  SetLimit(g);
}

int PrepareWonToday(Game& g, plat::PendingReplace& r, std::string* failed) {
  if (!g.door.DayCap || !g.state.Won || g.state.ResultMinutes <= 0) return 0;
  if (failed != nullptr) *failed = WonFile(g.door);
  std::string old;
  plat::DosFile f;
  int rc = plat::FileOpenRetry(f, WonFile(g.door), plat::Access::kRead, plat::Share::kDenyWrite,
                               kRetryLimit, plat::GiveUp::kOnMissing);
  if (rc == 0) {
    rc = plat::FileReadAllClose(f, old, kDayFileMaxBytes);
    if (rc != 0) return rc;
  } else if (rc != plat::kDosFileNotFound) {
    return rc;
  }
  // The other callers' lines of today stay byte for byte; the caller's go,
  // and one line with the day's total comes last.
  const std::string day = DayLine();
  std::string content = day + "\r\n";
  std::int32_t recorded = 0;
  const std::vector<plat::LineSpan> lines = plat::SplitLines(old);
  const std::string_view text(old);
  if (!lines.empty() && text.substr(lines[0].start, lines[0].textEnd - lines[0].start) == day) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const plat::LineSpan& l = lines[i];
      std::int32_t m = 0;
      if (CallersMinutes(text.substr(l.start, l.textEnd - l.start), g.state.PlayerName.str(), m)) {
        recorded = m;
        continue;
      }
      content.append(old, l.start, l.next - l.start);
      if (l.next == l.textEnd) content += "\r\n";
    }
  }
  const std::int32_t total = std::min(recorded + g.state.ResultMinutes, kMostMinutes);
  content += g.state.PlayerName.str() + ":" + IntText(total) + "\r\n";
  return plat::FileReplaceBegin(r, WonFile(g.door), content, plat::Owner::kWriter);
}

}  // namespace lotrin

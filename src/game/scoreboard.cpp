#include "game/scoreboard.h"

#include <algorithm>

namespace lotrin {
namespace {

bool Digits(std::string_view s, std::size_t n) {
  return s.size() == n &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The bulletin goes to every caller of the BBS, some on terminals that
// take the bytes 80h-9Fh as the 8-bit forms of ESC sequences. Of those,
// the ones that open a control sequence or string (CSI 9Bh, DCS 90h, OSC
// 9Dh, SOS 98h, PM 9Eh, APC 9Fh) and the one that ends a string (ST 9Ch)
// are how a name could drive a caller's terminal: make it answer,
// retitle it, program it. The others at worst move such a terminal's
// cursor, and all of them are letters in code page 437, which the
// bulletin is written in (81h is the u umlaut of many a name): those stay.
bool OpensOrEndsControlString(unsigned char b) {
  return b == 0x90 || b == 0x98 || (b >= 0x9B && b <= 0x9F);
}

}  // namespace

bool IsScoreDay(std::string_view s) {
  return s.size() == 10 && Digits(s.substr(0, 4), 4) && s[4] == '-' && Digits(s.substr(5, 2), 2) &&
         s[7] == '-' && Digits(s.substr(8, 2), 2);
}
bool IsScoreClock(std::string_view s) {
  return s.size() == 5 && Digits(s.substr(0, 2), 2) && s[2] == ':' && Digits(s.substr(3, 2), 2);
}

std::int64_t ScoreCountHeld(std::int64_t v) {
  return std::clamp<std::int64_t>(v, 0, kScoreCountMax);
}

// Biggest first; a game goes after those as big as it, so the first to
// reach a score keeps its place.
void PlaceScoreGame(std::vector<ScoreGame>& list, const ScoreGame& g) {
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const ScoreGame& o) { return o.minutes < g.minutes; });
  if (static_cast<std::size_t>(at - list.begin()) >= kScoreListMax) return;
  list.insert(at, g);
  if (list.size() > kScoreListMax) list.resize(kScoreListMax);
}

std::string ScoreNameShown(std::string_view name, NameForm form) {
  std::string out(name.substr(0, kScoreNameMax));
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F || (form == NameForm::kPlain && b > 0x7F) ||
        (form == NameForm::kAnsi && OpensOrEndsControlString(b))) {
      ch = '?';
    }
  }
  return out;
}

void AddScoreGame(ScoreBoard& b, const ScoreResult& r) {
  const std::string day = r.when.substr(0, 10);
  ScoreGame g;
  g.name = r.name.substr(0, kScoreNameMax);
  g.minutes = std::min(r.minutes < 0 ? -r.minutes : r.minutes, kScoreGameMax);
  g.turns = std::clamp(r.turns, 0, kScoreGameMax);
  g.when = r.when;
  g.node = r.node;
  for (ScorePart* p : {&b.today, &b.allTime}) {
    if (p->day.empty()) p->day = day;
    p->games = ScoreCountHeld(p->games + 1);
    p->turns = ScoreCountHeld(p->turns + g.turns);
    p->played = ScoreCountHeld(p->played + std::max(r.played, 0));
    if (r.minutes > 0) {
      p->won = ScoreCountHeld(p->won + g.minutes);
      PlaceScoreGame(p->winners, g);
    } else if (r.minutes < 0) {
      p->lost = ScoreCountHeld(p->lost + g.minutes);
      PlaceScoreGame(p->losers, g);
    }
  }
  if (r.brokeBank) {
    b.bankBroken = true;
    b.lastBank = g;
  }
  b.updated = r.when;
}

// Clears today's totals and lists only; the all-time part and the last bank broken stay.
void NewScoreDay(ScoreBoard& b, std::string_view day, std::string_view now) {
  b.today = ScorePart{};
  b.today.day = std::string(day);
  b.updated = std::string(now);
}

}  // namespace lotrin

/*
 * Lays a scoreboard out as fixed-width lines, coloured by escape sequences or plain. Each line is
 * built in a Row, which counts visible columns apart from bytes, so padding comes out the same in
 * both forms. ScoreBulletinLines sets the title, both parts through PartLines and the last bank in
 * order; ScoreBulletin joins the lines into one text. The caller supplies today's date, as nothing
 * here reads a clock.
 */
#include "game/scorebulletin.h"

#include "common/colour.h"

namespace lotrin {
namespace {

constexpr std::size_t kWidth = 79;          // the bulletin stays off column 80
constexpr std::size_t kNameShown = 24;      // a name on a list
// The bank line at its longest just fills the width: 19 for the label, 21 + 2 for the name, 6 for
// "+99999", 6 for " min  ", 16 for the time, 7 for "  node " and 2 for the tag make 79.
constexpr std::size_t kBankNameShown = 21;  // the name of the last bank broken

// One line of the bulletin: visible text with colour changes (ANSI only).
struct Row {
  bool ansi;
  std::string bytes;
  std::size_t width = 0;
  void Put(std::uint8_t fg, std::string_view text) {
    if (ansi) {
      // The leading 0 drops what was set before; without it a dull colour after a bright one would
      // stay bright.
      bytes += "\x1b[0;";
      if (fg >= pc::kDarkGrey) bytes += "1;";  // the bright forms
      bytes += '3';
      bytes += std::to_string(PcToAnsi(fg));
      bytes += 'm';
    }
    bytes += text;
    width += text.size();
  }
  void PadTo(std::size_t col) {
    if (width < col) {
      bytes.append(col - width, ' ');
      width = col;
    }
  }
};

// A label and its count, as the bulletin shows them side by side.
void PutCount(Row& r, const char* label, std::int64_t v) {
  r.Put(pc::kCyan, label);
  // Held again here, so a record with a count out of range still shows at most nine digits and no
  // minus.
  r.Put(pc::kWhite, std::to_string(ScoreCountHeld(v)));
}

std::string ShowDay(std::string_view day) {  // "YYYY-MM-DD" -> "MM-DD-YYYY"
  if (!IsScoreDay(day)) return std::string(day);
  return std::string(day.substr(5, 2)) + "-" + std::string(day.substr(8, 2)) + "-" +
         std::string(day.substr(0, 4));
}
// `when` must hold at least ten characters, as substr(10) throws beyond the end.
std::string ShowWhen(std::string_view when) {
  return ShowDay(when.substr(0, 10)) + std::string(when.substr(10));
}

std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// "+12", "-3": built by appending (GCC 12 warns falsely of an overlap in
// a literal added to a new string when it inlines the sum).
std::string Signed(char sign, std::int64_t v) {
  std::string s(1, sign);
  s += std::to_string(v);
  return s;
}

std::string RightAligned(std::string s, std::size_t n) {
  if (s.size() < n) s.insert(0, n - s.size(), ' ');
  return s;
}

// A list entry, 39 columns: place, name, minutes.
void Entry(Row& r, std::size_t place, const ScoreGame& g, bool win) {
  std::string at = RightAligned(std::to_string(place), 2);
  at += ". ";
  r.Put(pc::kLightGrey, at);
  std::string name =
      Cut(ScoreNameShown(g.name, r.ansi ? NameForm::kAnsi : NameForm::kPlain), kNameShown);
  name.resize(kNameShown, ' ');
  r.Put(pc::kWhite, name + " ");
  // Six columns hold the sign and the five digits of kScoreGameMax: 4 + 25 + 6 + 4 = 39.
  r.Put(win ? pc::kLightGreen : pc::kLightRed, RightAligned(Signed(win ? '+' : '-', g.minutes), 6));
  r.Put(pc::kLightGrey, " min");
}

void PartLines(std::vector<std::string>& out, bool ansi, const ScorePart& p, std::string heading) {
  Row h{ansi, {}};
  h.Put(pc::kYellow, heading);
  out.push_back(h.bytes);
  Row c{ansi, {}};
  PutCount(c, "   Games ", p.games);
  PutCount(c, "   Turns ", p.turns);
  PutCount(c, "   Minutes played ", p.played);
  out.push_back(c.bytes);
  Row m{ansi, {}};
  PutCount(m, "   Minutes won ", p.won);
  PutCount(m, "   Minutes lost ", p.lost);
  out.push_back(m.bytes);
  Row l{ansi, {}};
  l.Put(pc::kLightGreen, "   Biggest wins");
  l.PadTo(40);
  l.Put(pc::kLightRed, "   Biggest losses");
  out.push_back(l.bytes);
  // The rows are written even when both lists are empty, so the bulletin keeps its height: 2
  // lines, 9 for each part, 1 between them and the bank make 22.
  for (std::size_t i = 0; i < kScoreListMax; ++i) {
    Row e{ansi, {}};
    const bool win = i < p.winners.size(), loss = i < p.losers.size();
    if (win) Entry(e, i + 1, p.winners[i], true);
    if (i == 0 && p.winners.empty()) e.Put(pc::kDarkGrey, "    none yet");
    if (loss || (i == 0 && p.losers.empty())) {
      // The right column starts at 40 whether or not a win stands on its left: 40 + 39 = 79, the
      // full width.
      e.PadTo(40);
      if (loss) Entry(e, i + 1, p.losers[i], false);
      if (!loss) e.Put(pc::kDarkGrey, "    none yet");
    }
    out.push_back(e.bytes);
  }
}

}  // namespace

std::vector<std::string> ScoreBulletinLines(const ScoreBoard& b, std::string_view today,
                                            bool ansi) {
  std::vector<std::string> out;
  Row title{ansi, {}};
  title.Put(pc::kYellow, " Lotrin Scoreboard");
  const std::string stamp = b.updated.empty() ? "no games yet" : ShowWhen(b.updated);
  // Flush right: "updated " (8) and a stamp of 16 start at 79 - 16 - 8 = 55, "no games yet" at 79
  // - 12 = 67.
  title.PadTo(kWidth - stamp.size() - (b.updated.empty() ? 0 : 8));
  if (!b.updated.empty()) title.Put(pc::kLightGrey, "updated ");
  title.Put(pc::kWhite, stamp);
  out.push_back(title.bytes);
  Row rule{ansi, {}};
  rule.Put(pc::kBlue, std::string(kWidth, ansi ? static_cast<char>(0xC4) : '-'));
  out.push_back(rule.bytes);
  std::string heading = " Today";
  // A board not reset since an earlier day is shown under its own date, so old counts do not pass
  // for today's.
  if (!b.today.day.empty()) {
    heading = b.today.day == today ? " Today, " + ShowDay(b.today.day)
                                   : " The day of " + ShowDay(b.today.day);
  }
  PartLines(out, ansi, b.today, heading);
  out.push_back(ansi ? "\x1b[0m" : "");
  PartLines(out, ansi, b.allTime,
            b.allTime.day.empty() ? " All time" : " All time, since " + ShowDay(b.allTime.day));
  Row bank{ansi, {}};
  bank.Put(pc::kYellow, " Last bank broken: ");
  if (b.bankBroken) {
    bank.Put(pc::kWhite,
             Cut(ScoreNameShown(b.lastBank.name, ansi ? NameForm::kAnsi : NameForm::kPlain),
                 kBankNameShown) +
                 "  ");
    bank.Put(pc::kLightGreen, Signed('+', b.lastBank.minutes));
    bank.Put(pc::kLightGrey, " min  " + ShowWhen(b.lastBank.when) + "  node " + b.lastBank.node);
  } else {
    bank.Put(pc::kDarkGrey, "none yet");
  }
  if (ansi) bank.bytes += "\x1b[0m";
  out.push_back(bank.bytes);
  return out;
}

std::string ScoreBulletin(const ScoreBoard& b, std::string_view today, bool ansi) {
  // The reset comes first because some terminals fill the cleared screen with the current colours;
  // ESC[2J need not move the cursor, so ESC[H takes it home.
  std::string out = ansi ? "\x1b[0m\x1b[2J\x1b[H" : "";
  for (const std::string& line : ScoreBulletinLines(b, today, ansi)) out += line + "\r\n";
  return out;
}

}  // namespace lotrin

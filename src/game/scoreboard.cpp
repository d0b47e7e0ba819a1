#include "game/scoreboard.h"

#include <algorithm>
#include <array>

#include "common/colour.h"
#include "common/cp437.h"

namespace lotrin {
namespace {

constexpr std::string_view kHeader = "Lotrin scores 1";
constexpr std::int32_t kGameMinutesMax = 99999;  // what a list's column holds
constexpr std::size_t kWidth = 79;               // the bulletin stays off column 80
constexpr std::size_t kNameShown = 24;           // a name on a list
constexpr std::size_t kBankNameShown = 21;       // the name of the last bank broken

bool Digits(std::string_view s, std::size_t n) {
  return s.size() == n &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool IsDay(std::string_view s) {
  return s.size() == 10 && Digits(s.substr(0, 4), 4) && s[4] == '-' && Digits(s.substr(5, 2), 2) &&
         s[7] == '-' && Digits(s.substr(8, 2), 2);
}
bool IsClock(std::string_view s) {
  return s.size() == 5 && Digits(s.substr(0, 2), 2) && s[2] == ':' && Digits(s.substr(3, 2), 2);
}
bool IsNode(std::string_view s) {
  if (s.empty() || s.size() > 2) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// A count of at most 18 digits, held at `max`; false for anything else.
bool Count(std::string_view s, std::int64_t max, std::int64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = std::min(v, max);
  return true;
}

std::int64_t Held(std::int64_t v) {
  return std::clamp<std::int64_t>(v, 0, kScoreCountMax);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string EncodeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b > 0x7E || b == '%') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// A "%" not followed by two hex digits stays as it is.
std::string DecodeName(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && out.size() < kScoreNameMax; ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The first n blank-separated fields of a line: with `rest`, the text
// after them (the name, which may hold blanks), else the line must end
// with the n-th.
bool Fields(std::string_view line, std::size_t n, std::vector<std::string_view>& f,
            std::string_view* rest) {
  f.clear();
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t blank = line.find(' ', at);
    if (i + 1 == n && rest == nullptr) {
      if (blank != std::string_view::npos) return false;
      f.push_back(line.substr(at));
      return true;
    }
    if (blank == std::string_view::npos) return false;
    f.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  *rest = line.substr(at);
  return true;
}

// GAMES TURNS PLAYED WON LOST after the day.
bool ReadPart(const std::vector<std::string_view>& f, ScorePart& p) {
  if (f.size() != 7 || !IsDay(f[1])) return false;
  ScorePart got;
  got.day = std::string(f[1]);
  std::int64_t* counts[5] = {&got.games, &got.turns, &got.played, &got.won, &got.lost};
  for (std::size_t i = 0; i < 5; ++i) {
    if (!Count(f[2 + i], kScoreCountMax, *counts[i])) return false;
  }
  got.winners = std::move(p.winners);
  got.losers = std::move(p.losers);
  p = std::move(got);
  return true;
}

// MINUTES TURNS DAY CLOCK NODE, then the name.
bool ReadGame(const std::vector<std::string_view>& f, std::size_t at, std::string_view name,
              ScoreGame& g) {
  std::int64_t minutes = 0, turns = 0;
  if (!Count(f[at], kGameMinutesMax, minutes) || !Count(f[at + 1], kGameMinutesMax, turns) ||
      !IsDay(f[at + 2]) || !IsClock(f[at + 3]) || !IsNode(f[at + 4])) {
    return false;
  }
  g.minutes = static_cast<std::int32_t>(minutes);
  g.turns = static_cast<std::int32_t>(turns);
  g.when = std::string(f[at + 2]) + " " + std::string(f[at + 3]);
  g.node = std::string(f[at + 4]);
  g.name = DecodeName(name);
  return true;
}

// Biggest first; a game goes after those as big as it, so the first to
// reach a score keeps its place.
void Place(std::vector<ScoreGame>& list, const ScoreGame& g) {
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const ScoreGame& o) { return o.minutes < g.minutes; });
  if (static_cast<std::size_t>(at - list.begin()) >= kScoreListMax) return;
  list.insert(at, g);
  if (list.size() > kScoreListMax) list.resize(kScoreListMax);
}

std::string GameLine(const char* kind, const char* part, const ScoreGame& g) {
  std::string line = std::string(kind) + " ";
  if (part != nullptr) line += std::string(part) + " ";
  return line + std::to_string(g.minutes) + " " + std::to_string(g.turns) + " " + g.when + " " +
         g.node + " " + EncodeName(g.name) + "\r\n";
}

std::string PartLine(const char* part, const ScorePart& p) {
  return std::string(part) + " " + p.day + " " + std::to_string(p.games) + " " +
         std::to_string(p.turns) + " " + std::to_string(p.played) + " " + std::to_string(p.won) +
         " " + std::to_string(p.lost) + "\r\n";
}

// ---------------------------------------------------------------------------
// The bulletin
// ---------------------------------------------------------------------------

// One line of the bulletin: visible text with colour changes (ANSI only).
struct Row {
  bool ansi;
  std::string bytes;
  std::size_t width = 0;
  void Put(int fg, std::string_view text) {
    if (ansi) {
      bytes += "\x1b[0;";
      if (fg >= 8) bytes += "1;";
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
  r.Put(3, label);
  r.Put(15, std::to_string(Held(v)));
}

std::string ShowDay(std::string_view day) {  // "YYYY-MM-DD" -> "MM-DD-YYYY"
  if (!IsDay(day)) return std::string(day);
  return std::string(day.substr(5, 2)) + "-" + std::string(day.substr(8, 2)) + "-" +
         std::string(day.substr(0, 4));
}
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
  r.Put(7, at);
  std::string name =
      Cut(ScoreNameShown(g.name, r.ansi ? NameForm::kAnsi : NameForm::kPlain), kNameShown);
  name.resize(kNameShown, ' ');
  r.Put(15, name + " ");
  r.Put(win ? 10 : 12, RightAligned(Signed(win ? '+' : '-', g.minutes), 6));
  r.Put(7, " min");
}

void PartLines(std::vector<std::string>& out, bool ansi, const ScorePart& p, std::string heading) {
  Row h{ansi, {}};
  h.Put(14, heading);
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
  l.Put(10, "   Biggest wins");
  l.PadTo(40);
  l.Put(12, "   Biggest losses");
  out.push_back(l.bytes);
  for (std::size_t i = 0; i < kScoreListMax; ++i) {
    Row e{ansi, {}};
    const bool win = i < p.winners.size(), loss = i < p.losers.size();
    if (win) Entry(e, i + 1, p.winners[i], true);
    if (i == 0 && p.winners.empty()) e.Put(8, "    none yet");
    if (loss || (i == 0 && p.losers.empty())) {
      e.PadTo(40);
      if (loss) Entry(e, i + 1, p.losers[i], false);
      if (!loss) e.Put(8, "    none yet");
    }
    out.push_back(e.bytes);
  }
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (char ch : utf8) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // Safe to put inside a web page's script or markup as it stands.
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[static_cast<unsigned char>(ch) >> 4];
          out += kHex[ch & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// The name in UTF-8: code page 437 glyphs, control bytes as "?".
std::string NameUtf8(std::string_view name) {
  std::string out;
  for (char ch : ScoreNameShown(name, NameForm::kCp437)) {
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  }
  return out;
}

std::string JsonWhen(std::string_view when) {  // "YYYY-MM-DD HH:MM" -> "YYYY-MM-DDTHH:MM"
  std::string s(when);
  if (s.size() == 16) s[10] = 'T';
  return s;
}

void AppendJsonGame(std::string& out, const ScoreGame& g) {
  out += "{\"name\": ";
  AppendJsonString(out, NameUtf8(g.name));
  out += ", \"minutes\": " + std::to_string(g.minutes) + ", \"turns\": " + std::to_string(g.turns) +
         ", \"when\": ";
  AppendJsonString(out, JsonWhen(g.when));
  out += ", \"node\": ";
  AppendJsonString(out, g.node);
  out += "}";
}

void AppendJsonList(std::string& out, const std::vector<ScoreGame>& list) {
  out += "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += i == 0 ? "\n      " : ",\n      ";
    AppendJsonGame(out, list[i]);
  }
  out += list.empty() ? "]" : "\n    ]";
}

void AppendJsonPart(std::string& out, const ScorePart& p) {
  out += "{\n    \"day\": ";
  if (p.day.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, p.day);
  }
  out += ",\n    \"games\": " + std::to_string(Held(p.games)) +
         ",\n    \"turns\": " + std::to_string(Held(p.turns)) +
         ",\n    \"minutesPlayed\": " + std::to_string(Held(p.played)) +
         ",\n    \"minutesWon\": " + std::to_string(Held(p.won)) +
         ",\n    \"minutesLost\": " + std::to_string(Held(p.lost)) + ",\n    \"biggestWins\": ";
  AppendJsonList(out, p.winners);
  out += ",\n    \"biggestLosses\": ";
  AppendJsonList(out, p.losers);
  out += "\n  }";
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

bool ParseScoreBoard(std::string_view text, ScoreBoard& out) {
  out = ScoreBoard{};
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty()) return true;
  if (lines[0] != kHeader) return false;
  std::vector<std::string_view> f;
  std::string_view rest;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("updated ")) {
      if (Fields(line, 3, f, nullptr) && IsDay(f[1]) && IsClock(f[2]))
        out.updated = std::string(f[1]) + " " + std::string(f[2]);
    } else if (line.starts_with("today ") || line.starts_with("alltime ")) {
      if (Fields(line, 7, f, nullptr)) ReadPart(f, f[0] == "today" ? out.today : out.allTime);
    } else if (line.starts_with("win ") || line.starts_with("lose ")) {
      ScoreGame g;
      if (!Fields(line, 7, f, &rest) || (f[1] != "today" && f[1] != "alltime") ||
          !ReadGame(f, 2, rest, g)) {
        continue;
      }
      ScorePart& p = f[1] == "today" ? out.today : out.allTime;
      Place(f[0] == "win" ? p.winners : p.losers, g);
    } else if (line.starts_with("bank ")) {
      ScoreGame g;
      if (Fields(line, 6, f, &rest) && ReadGame(f, 1, rest, g)) {
        out.bankBroken = true;
        out.lastBank = g;
      }
    }
  }
  return true;
}

std::string ScoreBoardText(const ScoreBoard& b) {
  std::string t = std::string(kHeader) + "\r\n";
  if (!b.updated.empty()) t += "updated " + b.updated + "\r\n";
  const std::pair<const char*, const ScorePart*> parts[] = {{"today", &b.today},
                                                            {"alltime", &b.allTime}};
  for (const auto& [name, p] : parts) {
    if (!p->day.empty()) t += PartLine(name, *p);
  }
  for (const auto& [name, p] : parts) {
    for (const ScoreGame& g : p->winners) t += GameLine("win", name, g);
    for (const ScoreGame& g : p->losers) t += GameLine("lose", name, g);
  }
  if (b.bankBroken) t += GameLine("bank", nullptr, b.lastBank);
  return t;
}

void AddScoreGame(ScoreBoard& b, const ScoreResult& r) {
  const std::string day = r.when.substr(0, 10);
  ScoreGame g;
  g.name = r.name.substr(0, kScoreNameMax);
  g.minutes = std::min(r.minutes < 0 ? -r.minutes : r.minutes, kGameMinutesMax);
  g.turns = std::clamp(r.turns, 0, kGameMinutesMax);
  g.when = r.when;
  g.node = r.node;
  for (ScorePart* p : {&b.today, &b.allTime}) {
    if (p->day.empty()) p->day = day;
    p->games = Held(p->games + 1);
    p->turns = Held(p->turns + g.turns);
    p->played = Held(p->played + std::max(r.played, 0));
    if (r.minutes > 0) {
      p->won = Held(p->won + g.minutes);
      Place(p->winners, g);
    } else if (r.minutes < 0) {
      p->lost = Held(p->lost + g.minutes);
      Place(p->losers, g);
    }
  }
  if (r.brokeBank) {
    b.bankBroken = true;
    b.lastBank = g;
  }
  b.updated = r.when;
}

void NewScoreDay(ScoreBoard& b, std::string_view day, std::string_view now) {
  b.today = ScorePart{};
  b.today.day = std::string(day);
  b.updated = std::string(now);
}

std::vector<std::string> ScoreBulletinLines(const ScoreBoard& b, std::string_view today,
                                            bool ansi) {
  std::vector<std::string> out;
  Row title{ansi, {}};
  title.Put(14, " Lotrin Scoreboard");
  const std::string stamp = b.updated.empty() ? "no games yet" : ShowWhen(b.updated);
  title.PadTo(kWidth - stamp.size() - (b.updated.empty() ? 0 : 8));
  if (!b.updated.empty()) title.Put(7, "updated ");
  title.Put(15, stamp);
  out.push_back(title.bytes);
  Row rule{ansi, {}};
  rule.Put(1, std::string(kWidth, ansi ? static_cast<char>(0xC4) : '-'));
  out.push_back(rule.bytes);
  std::string heading = " Today";
  if (!b.today.day.empty()) {
    heading = b.today.day == today ? " Today, " + ShowDay(b.today.day)
                                   : " The day of " + ShowDay(b.today.day);
  }
  PartLines(out, ansi, b.today, heading);
  out.push_back(ansi ? "\x1b[0m" : "");
  PartLines(out, ansi, b.allTime,
            b.allTime.day.empty() ? " All time" : " All time, since " + ShowDay(b.allTime.day));
  Row bank{ansi, {}};
  bank.Put(14, " Last bank broken: ");
  if (b.bankBroken) {
    bank.Put(15, Cut(ScoreNameShown(b.lastBank.name, ansi ? NameForm::kAnsi : NameForm::kPlain),
                     kBankNameShown) +
                     "  ");
    bank.Put(10, Signed('+', b.lastBank.minutes));
    bank.Put(7, " min  " + ShowWhen(b.lastBank.when) + "  node " + b.lastBank.node);
  } else {
    bank.Put(8, "none yet");
  }
  if (ansi) bank.bytes += "\x1b[0m";
  out.push_back(bank.bytes);
  return out;
}

std::string ScoreBulletin(const ScoreBoard& b, std::string_view today, bool ansi) {
  std::string out = ansi ? "\x1b[0m\x1b[2J\x1b[H" : "";
  for (const std::string& line : ScoreBulletinLines(b, today, ansi)) out += line + "\r\n";
  return out;
}

std::string ScoreJson(const ScoreBoard& b) {
  std::string out = "{\n  \"format\": \"lotrin-scores\",\n  \"version\": 1,\n  \"updated\": ";
  if (b.updated.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, JsonWhen(b.updated));
  }
  out += ",\n  \"today\": ";
  AppendJsonPart(out, b.today);
  out += ",\n  \"allTime\": ";
  AppendJsonPart(out, b.allTime);
  out += ",\n  \"lastBankBroken\": ";
  if (b.bankBroken) {
    AppendJsonGame(out, b.lastBank);
  } else {
    out += "null";
  }
  out += "\n}\n";
  return out;
}

}  // namespace lotrin

/*
 * Turns the scoreboard's text into a ScoreBoard and back. ParseScoreBoard splits the text into
 * lines, tells each line's kind by its first word, cuts it with Fields and hands the pieces to
 * ReadPart or ReadGame; ScoreBoardText writes the same lines through PartLine and GameLine. The
 * two directions must agree on the order of fields and on the name's encoding. Past the header, a
 * line that fails its checks is dropped and the rest of the board still counts.
 */
#include "game/scorefile.h"

#include <algorithm>

namespace lotrin {
namespace {

// Matched against the whole first line, so a change here makes ParseScoreBoard refuse the files
// written before it.
constexpr std::string_view kHeader = "Lotrin scores 1";

bool IsNode(std::string_view s) {
  if (s.empty() || s.size() > 2) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// A count of at most 18 digits, held at `max`; false for anything else.
bool Count(std::string_view s, std::int64_t max, std::int64_t& out) {
  // Eighteen digits stay below 10^18, well inside 64 bits, so the loop cannot overflow; a longer
  // number is refused, not held.
  if (s.empty() || s.size() > 18) return false;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = std::min(v, max);
  return true;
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
    // "%" is itself escaped so that decoding has one meaning: "50% off" becomes "50%25 off". A
    // blank stays as it is, which works because the name is the last field.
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
  // The limit counts decoded bytes: 35 of them may take up to 105 characters of text.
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
    // With `rest` a blank must follow the n-th field too; GameLine writes one even before an empty
    // name, so such a line reads back.
    if (blank == std::string_view::npos) return false;
    f.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  *rest = line.substr(at);
  return true;
}

// GAMES TURNS PLAYED WON LOST after the day.
bool ReadPart(const std::vector<std::string_view>& f, ScorePart& p) {
  if (f.size() != 7 || !IsScoreDay(f[1])) return false;
  // Built apart, so a bad count leaves `p` as it was.
  ScorePart got;
  got.day = std::string(f[1]);
  std::int64_t* counts[5] = {&got.games, &got.turns, &got.played, &got.won, &got.lost};
  for (std::size_t i = 0; i < 5; ++i) {
    if (!Count(f[2 + i], kScoreCountMax, *counts[i])) return false;
  }
  // Win and lose lines may come before their part's line; the lists read so far are carried over,
  // or they would be lost.
  got.winners = std::move(p.winners);
  got.losers = std::move(p.losers);
  p = std::move(got);
  return true;
}

// MINUTES TURNS DAY CLOCK NODE, then the name.
bool ReadGame(const std::vector<std::string_view>& f, std::size_t at, std::string_view name,
              ScoreGame& g) {
  std::int64_t minutes = 0, turns = 0;
  // `at` is where MINUTES stands: 2 after "win today", 1 after "bank". Both counts are held at
  // kScoreGameMax, so the casts to 32 bits below lose nothing.
  if (!Count(f[at], kScoreGameMax, minutes) || !Count(f[at + 1], kScoreGameMax, turns) ||
      !IsScoreDay(f[at + 2]) || !IsScoreClock(f[at + 3]) || !IsNode(f[at + 4])) {
    return false;
  }
  g.minutes = static_cast<std::int32_t>(minutes);
  g.turns = static_cast<std::int32_t>(turns);
  g.when = std::string(f[at + 2]) + " " + std::string(f[at + 3]);
  g.node = std::string(f[at + 4]);
  g.name = DecodeName(name);
  return true;
}

std::string GameLine(const char* kind, const char* part, const ScoreGame& g) {
  std::string line = std::string(kind) + " ";
  if (part != nullptr) line += std::string(part) + " ";
  // `g.when` holds a blank of its own and so reads back as two fields, DAY and CLOCK: that makes
  // seven fields before the name on a win line, six on a bank line.
  return line + std::to_string(g.minutes) + " " + std::to_string(g.turns) + " " + g.when + " " +
         g.node + " " + EncodeName(g.name) + "\r\n";
}

std::string PartLine(const char* part, const ScorePart& p) {
  return std::string(part) + " " + p.day + " " + std::to_string(p.games) + " " +
         std::to_string(p.turns) + " " + std::to_string(p.played) + " " + std::to_string(p.won) +
         " " + std::to_string(p.lost) + "\r\n";
}

}  // namespace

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
      if (Fields(line, 3, f, nullptr) && IsScoreDay(f[1]) && IsScoreClock(f[2]))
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
      // Placing each game anew sorts a list that was out of order and keeps it to kScoreListMax;
      // games of equal minutes keep the file's order.
      PlaceScoreGame(f[0] == "win" ? p.winners : p.losers, g);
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
    // A part without a day is left out, as ReadPart would refuse its line.
    if (!p->day.empty()) t += PartLine(name, *p);
  }
  for (const auto& [name, p] : parts) {
    for (const ScoreGame& g : p->winners) t += GameLine("win", name, g);
    for (const ScoreGame& g : p->losers) t += GameLine("lose", name, g);
  }
  if (b.bankBroken) t += GameLine("bank", nullptr, b.lastBank);
  return t;
}

}  // namespace lotrin

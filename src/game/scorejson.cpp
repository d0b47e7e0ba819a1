/*
 * Writes the scoreboard as indented JSON by appending to one string. ScoreJson sets down the outer
 * object and works down through part, list and game; text taken from the board goes through
 * AppendJsonString. Names are first turned from code page 437 into UTF-8, because the escaping
 * passes bytes above 7Fh on unchanged.
 */
#include "game/scorejson.h"

#include "common/cp437.h"

namespace lotrin {
namespace {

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
  // Only a stamp of full length is changed; the result names no time zone, the record's times
  // being local.
  if (s.size() == 16) s[10] = 'T';
  return s;
}

void AppendJsonGame(std::string& out, const ScoreGame& g) {
  out += "{\"name\": ";
  AppendJsonString(out, NameUtf8(g.name));
  // Minutes are positive for a loss too: the list the game stands in tells which it was.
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
    // The comma goes before each game but the first, so none trails the last; an empty list stays
    // "[]".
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
  // Held to 0 through kScoreCountMax whatever the record says, as in the bulletin.
  out += ",\n    \"games\": " + std::to_string(ScoreCountHeld(p.games)) +
         ",\n    \"turns\": " + std::to_string(ScoreCountHeld(p.turns)) +
         ",\n    \"minutesPlayed\": " + std::to_string(ScoreCountHeld(p.played)) +
         ",\n    \"minutesWon\": " + std::to_string(ScoreCountHeld(p.won)) +
         ",\n    \"minutesLost\": " + std::to_string(ScoreCountHeld(p.lost)) +
         ",\n    \"biggestWins\": ";
  AppendJsonList(out, p.winners);
  out += ",\n    \"biggestLosses\": ";
  AppendJsonList(out, p.losers);
  out += "\n  }";
}

}  // namespace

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
  // The flag decides, not lastBank, which is just an empty game until a bank is broken.
  if (b.bankBroken) {
    AppendJsonGame(out, b.lastBank);
  } else {
    out += "null";
  }
  out += "\n}\n";
  return out;
}

}  // namespace lotrin

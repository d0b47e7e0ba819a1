// The scoreboard of a door directory: today's and all time's biggest games
// won and lost, the turns and minutes played, the last bank broken. The
// record and its rules: a game counted into both parts, a new day, the
// lists' order and room, the forms a name is shown in. Pure; its file is
// scorefile.h, its renderings scorebulletin.h and scorejson.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lotrin {

inline constexpr std::size_t kScoreListMax = 5;
inline constexpr std::size_t kScoreNameMax = 35;
// Counters stop here rather than wrap: nine digits always fit the forms.
inline constexpr std::int64_t kScoreCountMax = 999999999;
// The most minutes (and turns) one game on a list holds: what a list's
// column holds.
inline constexpr std::int32_t kScoreGameMax = 99999;

// One game on a list, or the last bank broken.
struct ScoreGame {
  std::string name;          // code page 437 bytes, at most kScoreNameMax
  std::int32_t minutes = 0;  // won or lost, never below 0
  std::int32_t turns = 0;
  std::string when;  // "YYYY-MM-DD HH:MM", local time
  std::string node;  // the node tag, one or two letters or digits
  friend bool operator==(const ScoreGame&, const ScoreGame&) = default;
};

struct ScorePart {
  std::string day;  // "YYYY-MM-DD": the day counted (today), the first one (all time)
  std::int64_t games = 0, turns = 0, played = 0, won = 0, lost = 0;
  std::vector<ScoreGame> winners, losers;  // biggest first
  friend bool operator==(const ScorePart&, const ScorePart&) = default;
};

struct ScoreBoard {
  std::string updated;  // "YYYY-MM-DD HH:MM" of the last change, empty when none
  ScorePart today, allTime;
  bool bankBroken = false;
  ScoreGame lastBank;
  friend bool operator==(const ScoreBoard&, const ScoreBoard&) = default;
};

// A settled game. `minutes` > 0 won, < 0 lost, 0 broke even; `played` is
// the minutes the caller spent in the game.
struct ScoreResult {
  std::string name;
  std::int32_t minutes = 0;
  std::int32_t turns = 0;
  std::int32_t played = 0;
  bool brokeBank = false;
  std::string when;  // "YYYY-MM-DD HH:MM"
  std::string node;
};

// Counts the game in both parts; a board without days starts them at
// the game's day.
void AddScoreGame(ScoreBoard& b, const ScoreResult& r);
// A new day: today's part starts afresh for `day` ("YYYY-MM-DD").
void NewScoreDay(ScoreBoard& b, std::string_view day, std::string_view now);

// "YYYY-MM-DD" and "HH:MM", as a game's `when` holds them.
bool IsScoreDay(std::string_view s);
bool IsScoreClock(std::string_view s);
// A count held between 0 and kScoreCountMax.
std::int64_t ScoreCountHeld(std::int64_t v);
// Puts a game on a list, biggest first, at most kScoreListMax: a game goes
// after those as big as it, so the first to reach a score keeps its place.
void PlaceScoreGame(std::vector<ScoreGame>& list, const ScoreGame& g);

// The forms a caller's name is shown in. In each, control bytes become
// "?"; the ANSI bulletin also turns into "?" the bytes that begin or end a
// control string on a terminal that takes 8-bit controls (90h, 98h, 9Bh to
// 9Fh), keeping the other letters of code page 437; the plain one turns
// every byte past 7Fh into "?".
enum class NameForm {
  kCp437,  // code page 437 as it is (the JSON, which is its UTF-8)
  kAnsi,   // the ANSI bulletin
  kPlain,  // the plain bulletin
};
std::string ScoreNameShown(std::string_view name, NameForm form);

}  // namespace lotrin

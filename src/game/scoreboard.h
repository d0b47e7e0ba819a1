// The scoreboard of a door directory: today's and all time's biggest games
// won and lost, the turns and minutes played, the last bank broken. Pure:
// the file's text in and out, and the forms it is shown in (an ANSI and a
// plain bulletin of 80 x 25, JSON). Nothing here touches a file.
//
// The file (Lotrin.SCO beside the day files) is text, one record a line
// ended by CR LF, fields apart by one blank, the name last on its line:
//
//   Lotrin scores 1
//   updated 2026-12-20 10:17
//   today 2026-12-20 GAMES TURNS PLAYED WON LOST
//   alltime 2026-12-01 GAMES TURNS PLAYED WON LOST
//   win today|alltime MINUTES TURNS 2026-12-20 10:17 NODE NAME
//   lose today|alltime MINUTES TURNS 2026-12-20 10:17 NODE NAME
//   bank MINUTES TURNS 2026-12-20 10:17 NODE NAME
//
// The date after "today" is the day that part counts (the day of the last
// daily reset), the one after "alltime" the first day counted. The lists
// hold single games, the biggest first, at most five each. Names are the
// caller's bytes (code page 437, at most 35) with every byte outside
// 21h-7Eh and "%" written as "%" and two hex digits, so a line never holds
// a control byte or a line end. A reader drops lines it does not know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lotrin {

inline constexpr std::size_t kScoreListMax = 5;
// The most bytes a reader takes of the file: the board is some thirty
// lines of at most a few hundred bytes, so a file past a megabyte is no
// board (past it a reader refuses it as it refuses one it cannot read).
inline constexpr std::int64_t kScoreBoardMaxBytes = 1024 * 1024;
inline constexpr std::size_t kScoreNameMax = 35;
// Counters stop here rather than wrap: nine digits always fit the forms.
inline constexpr std::int64_t kScoreCountMax = 999999999;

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

// False when the text is not a scoreboard (its first line is not the
// header); an empty text is an empty board.
bool ParseScoreBoard(std::string_view text, ScoreBoard& out);
std::string ScoreBoardText(const ScoreBoard& b);

// Counts the game in both parts; a board without days starts them at
// the game's day.
void AddScoreGame(ScoreBoard& b, const ScoreResult& r);
// A new day: today's part starts afresh for `day` ("YYYY-MM-DD").
void NewScoreDay(ScoreBoard& b, std::string_view day, std::string_view now);

// The bulletin's 22 lines without their ends, each at most 79 columns
// wide: with ANSI colours and code page 437 (ansi), or plain ASCII.
// `today` ("YYYY-MM-DD") says whether today's part is still today's.
std::vector<std::string> ScoreBulletinLines(const ScoreBoard& b, std::string_view today, bool ansi);
// The bulletin as a file: the ANSI one clears the screen first; lines end
// in CR LF.
std::string ScoreBulletin(const ScoreBoard& b, std::string_view today, bool ansi);
// The board as one JSON document (UTF-8), as lotrin-scores.schema.json
// describes it.
std::string ScoreJson(const ScoreBoard& b);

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

// The game's operations, by concern; each lives in the file named beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/colour.h"
#include "door/exitcode.h"
#include "game/scoreboard.h"
#include "platform/files.h"

namespace lotrin {

struct DoorInfoRecord;

struct BbsExitInfo;
struct Console;
struct Game;

// driver.cpp: the program's main sequence.
int DoorMain(int argc, char** argv);

// cmdline.cpp
// What a command line says: the echo lines in order, the settings it gave
// (0 or empty where it gave none), and the message of the first illegal
// parameter (empty when every one was legal; the parse stops there).
struct CommandLine {
  std::vector<std::string> said;
  std::string illegal;
  std::int16_t coinMinutes = 0, maxWinMinutes = 0, maxTurns = 0, maxWager = 0;
  bool timeBank = false;
  std::string bankPath;
  bool node = false;
  std::string nodeTag;
};
CommandLine ReadCommandLine(const std::vector<std::string>& args);
// Reads the command line, echoes it to the sysop and sets the game's
// settings; an illegal parameter ends the run with the usage text.
void ParseCommandLine(Game& g, const std::vector<std::string>& args);

// wager.cpp
void PlayTurn(Game& g);
std::int16_t AskWager(Game& g);
void AskBet(Game& g);
void RollDice(Game& g);
// The dice's generator: each number from `seed`, which it moves on.
std::int16_t RollDie(std::uint32_t& seed);
void PayOut(Game& g, int left, int right);
void CreditWin(Game& g, std::int32_t coins);
void DeductWager(Game& g, std::int32_t coins);
std::uint16_t Random(std::uint32_t& seed, std::uint16_t n);
// A seed from the time of day.
std::uint32_t SeedFromClock();
void DrawDie(Console& c, int col, int face);
// The three rows of a die face, "■" as character 254.
const char* const* DieFace(int face);

// menu.cpp
[[noreturn]] void RunGameMenu(Game& g);
void DealCoins(Game& g);

// records.cpp
// The most bytes the door reads of one of its day files (the date file,
// the barred list, the turns file, the day's winnings, the player log);
// past it the file is taken for damaged, as one that cannot be read. A
// caller's line is some 40 bytes: 16 MiB holds the lines of hundreds of
// thousands of callers, and is still little to hold in memory.
inline constexpr std::int64_t kDayFileMaxBytes = 16 * 1024 * 1024;
void DailyReset(Game& g);
bool IsBarredToday(Game& g);
void LoadTurnsToday(Game& g);
// The settlement's day files, each written beside its place (to be
// committed with the settlement's other files), the caller holding the
// lock of DayFilesLock: the turns file with this run's turns added, the
// barred list with the caller on it. 0, or the DOS result that kept it
// from being written; `failed` (if given) then gets the path of the file,
// and the replacement's step says whether it was the write.
int PrepareTurns(Game& g, plat::PendingReplace& r, std::string* failed = nullptr);
int PrepareBarred(Game& g, plat::PendingReplace& r, std::string* failed = nullptr);
std::string DayFilesLock(const DoorInfoRecord& door);
// Each of the two on its own, under the lock: 0, a DOS result, or
// kTurnsLockBusy when another node held the lock all the time.
inline constexpr int kTurnsLockBusy = -1;
int SaveTurnsToday(Game& g, std::string* failed = nullptr);
int AddToBarredList(Game& g, std::string* failed = nullptr);
double DayNumber(int y, int m, int d);
// 48-bit real: value to bytes and back.
void RealToBytes(double v, std::uint8_t out[6]);
double BytesToReal(const std::uint8_t in[6]);
// The open-retry rule of the game's data files, deny-write, 300 attempts:
// append or read opens create a missing file first. 0 when the file is
// open, else the DOS result of the last attempt (the rule gave up).
enum class OpenFor { kRead, kAppend, kCreate };
int OpenWithRetry(plat::DosFile& f, std::string_view name, OpenFor mode);

// bbsresult.cpp
std::string RunTicket();
// The result for the BBS's module, written beside its place when the run
// has a ticket (`r` stays empty without one): 0 or the DOS result.
int PrepareBbsResult(DoorInfoRecord& door, plat::PendingReplace& r, long minutes);
std::string BbsResultFile(const DoorInfoRecord& door);

// scores.cpp: the door directory's scoreboard (LOTRIN_SCORES). The
// settlement counts its game in the board it commits with the drop files
// (PrepareScore: 0, or the DOS result of writing it; a board that cannot
// be read is left out, the sysop told), then writes the forms made from it
// (ScoreCounted); the daily reset starts today's part afresh; the start
// shows it to the caller. Both changes are made holding DayFilesLock.
struct ScoreUpdate {
  bool kept = false;  // the board takes this game
  ScoreBoard board;
  std::string today;
  plat::PendingReplace file;
};
int PrepareScore(Game& g, ScoreUpdate& u, std::string* failed);
void ScoreCounted(Console& c, const ScoreUpdate& u);
void ScoresNewDay(Console& c);
void ShowScores(Console& c);
std::string ScoreBoardFile(const DoorInfoRecord& door);

// settle.cpp
void SettleTime(Game& g);
[[noreturn]] void CloseGame(Game& g);
void ShowEventWarning(Game& g);

// playerlog.cpp
void AppendPlayerLog(Game& g, int turns, std::string_view outcome);
void ShowPlayerLog(Console& c);
std::string PlayerLogName(const DoorInfoRecord& door);

// screen.cpp
// The fields the game rewrites in place on its screen, one entry each in the
// screen's field table.
enum class Field {
  kPromptLine,
  kTitleBar,
  kWager,
  kMinutes,
  kCoins,
  kCoinValue,
  kTurnLimit,
  kTurns,
  kVersion,
  kPlayer,
  kMenuKey,
  kBannerArea,
  kCount
};
// Where a field sits and how it is drawn: the cursor goes to row, col (1 = the
// first) and the text follows in one write. A field of several rows starts at
// row. Clearing sends clearWidth blanks (0: the field is never cleared) in
// clearColour; showing sends the text, cut to maxShown characters, in
// showColour.
struct ScreenField {
  Field id;
  int row, col, rows;
  int clearWidth;
  Colour clearColour, showColour;
  std::size_t maxShown;
};
inline constexpr std::size_t kWholeText = std::string_view::npos;
const ScreenField& FieldLayout(Field f);
// Blanks the field (a field of several rows from its last row up).
void ClearField(Console& c, Field f);
// The cursor sequence for the field's first row, then the text (cut).
void ShowField(Console& c, Field f, std::string_view text);

void DrawGameScreen(Game& g);
void RedrawGameScreen(Game& g);
void DrawBanner(Console& c);
void ClearBannerArea(Console& c);
void ShowTitleBar(Console& c);
void ClearPromptLine(Console& c);
// A pause on the prompt line: the text where the title bar stands, a key,
// the text erased and the prompt line cleared again.
void PauseOnPromptLine(Console& c, std::string_view text, Colour colour);
void ShowPrompt(Console& c, std::string_view text);
void ClearWagerField(Console& c);
void ShowWagerField(Console& c, std::string_view text);
void ClearMinutesField(Console& c);
void ShowMinutesField(Console& c, std::int32_t minutes);
void ClearCoinsField(Console& c);
void ShowCoinsField(Console& c, std::int32_t coins);
void ClearCoinValueField(Console& c);
void ShowCoinValueField(Game& g);
void ShowMaxTurnsField(Game& g);
void ClearTurnsField(Console& c);
void ShowTurnsField(Console& c, std::int16_t turns);
void ShowVersionField(Console& c);
void ShowPlayerField(Game& g);
void ClearMenuKeyField(Console& c);
void ParkMenuCursor(Console& c);

// textfiles.cpp
void ShowPagedFile(Console& c, std::string_view name);
void ShowHelpFile(Console& c);

// hotkeys.cpp
void InstallHotKeys(Console& c);

// sourcefiles.cpp: the number that names a source file (the path as
// __FILE__ gives it) in run-time error locations; 0xFFFF for one without.
std::uint16_t SourceFileNumber(const char* path);

// exitpath.cpp
void TrapExit(Console& c, BbsExitInfo& bbs);
std::string ErrorCodeText(int code);
std::string HexWord(std::uint16_t v);
void ExitCleanup(Console& c, BbsExitInfo& bbs, ExitCode code);

// doordir.cpp: what keeps the door from writing its changing files in
// `dir` (the date, turns and barred files, the turns lock, the node's
// logs): empty when nothing does, else a FileProblem.
std::string DoorDirProblem(const DoorInfoRecord& door, const std::string& dir);

// The small square of code page 437.
constexpr char kSquare = static_cast<char>(254);

}  // namespace lotrin

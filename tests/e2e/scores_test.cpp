// The scoreboard of a door directory (LOTRIN_SCORES): many nodes settling
// into it at once, its forms on an 80 x 25 screen and against their JSON
// Schema, hostile names, a new day, a board that cannot be written, and a
// kill at every file step of its writes. Every run is the built door on a
// pty with the clock frozen at 2026-12-20 10:17:05; with that clock the
// first three turns roll 1+3, 1+4 and 3+1, so "under" wins each of them
// and "over" loses each.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "codepage.h"
#include "door_fixture.h"
#include "vterm_feed.h"

#ifndef LOTRIN_SCORES_BINARY
#error "LOTRIN_SCORES_BINARY must name the built lotrin-scores"
#endif

extern char** environ;

namespace lotrin::e2e {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";
const EnvList kScoresOn = {{"LOTRIN_SCORES", "ON"}};

// Runs a program to its end with standard output into `out` and, when
// `errFile` is given, standard error into that file; its exit code, or -1.
int RunProgram(std::vector<std::string> argv, std::string& out, const std::string& errFile = "") {
  out.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  if (!errFile.empty()) {
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
    return -1;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// lotrin-scores; with `frozen`, on the door's frozen clock (libfaketime), so
// that today is the day the doors played.
int Scores(const std::vector<std::string>& args, std::string& out, bool frozen = false,
           const std::string& errFile = "") {
  std::vector<std::string> argv;
  if (frozen && !FakeTimeLibrary().empty()) {
    // A sanitizer build runs under the preload only when told to.
    const char* asan = std::getenv("ASAN_OPTIONS");
    argv = {
        "/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary(), "FAKETIME=2026-12-20 10:17:05", "TZ=UTC",
        "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  }
  argv.push_back(LOTRIN_SCORES_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, out, errFile);
}

// Debian's Python with its jsonschema module (python3-jsonschema), else
// whatever python3 on the PATH has it; empty when none does.
std::string PythonWithJsonSchema() {
  for (const char* py : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
    std::string out;
    if (access(py, X_OK) == 0 && RunProgram({py, "-c", "import jsonschema"}, out) == 0) return py;
  }
  return "";
}

// What the schema says of a JSON text: "" when it is valid, else why not.
std::string SchemaVerdict(const std::string& python, const std::string& dir,
                          const std::string& json) {
  const std::string file = dir + "/board.json";
  WriteFile(file, json);
  const std::string script =
      "import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "doc = json.load(open(sys.argv[2], encoding='utf-8'))\n"
      "errors = list(jsonschema.Draft202012Validator(schema).iter_errors(doc))\n"
      "print('\\n'.join(e.message for e in errors))\n"
      "sys.exit(1 if errors else 0)\n";
  std::string out;
  const int rc =
      RunProgram({python, "-c", script,
                  std::string(LOTRIN_SOURCE_DIR) + "/data/lotrin-scores.schema.json", file},
                 out);
  return rc == 0 ? "" : "invalid (" + std::to_string(rc) + "): " + out;
}

// The names a JSON text holds, decoded by Python's own parser, one a line
// (as Python's repr, so that any control character would show).
std::string JsonNames(const std::string& dir, const std::string& json) {
  const std::string file = dir + "/names.json";
  WriteFile(file, json);
  std::string out;
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "for part in ('today', 'allTime'):\n"
      "  for g in d[part]['biggestWins'] + d[part]['biggestLosses']:\n"
      "    print(ascii(g['name']))\n";
  if (RunProgram({"/usr/bin/python3", "-c", script, file}, out) != 0) return "not JSON: " + json;
  return out;
}

// The lines of the board file that start with `key`.
std::vector<std::string> BoardLines(const std::string& board, const std::string& key) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(board)) {
    if (l.rfind(key, 0) == 0) out.push_back(l);
  }
  return out;
}

class ScoresTest : public DoorTest {
 protected:
  void TearDown() override {
    for (Door* d : doors) CloseDoor(d);
    doors.clear();
    DoorTest::TearDown();
  }
  // A remote caller on a pty (the caller's screen has all 25 rows), or on
  // a socket pair with the door's standard error, the sysop's lines, in a
  // file (as the wrapper sends it to the sysop log).
  Door* RemoteCaller(LineSetup line, std::vector<std::string> args, EnvList env) {
    dorinfo.port = "COM1";
    WriteDrop();
    return StartLine(line, std::move(args), std::move(env));
  }
  std::string Board() { return ReadFile(DoorFile("Lotrin.SCO")); }

  std::vector<Door*> doors;
};

// ---------------------------------------------------------------------------
// Many nodes at once
// ---------------------------------------------------------------------------

// Fifty callers, ten at a time on ten nodes, each playing one to three
// turns and quitting together with the others of their round: every game
// is counted once in both parts, the lists hold the biggest games that were
// played, and the forms agree with the board.
TEST_F(ScoresTest, FiftyCallersOnTenNodesCountEveryGameOnce) {
  constexpr int kNodes = 10, kRounds = 5;
  struct Game {
    std::string name;
    int turns, stake;
    bool win;
    int Minutes() const { return turns * stake * 2; }
  };
  std::vector<Game> games;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<NodeDir> nodes;
    doors.clear();
    for (int n = 1; n <= kNodes; ++n) {
      const int i = round * kNodes + n - 1;
      games.push_back({"Caller C" + TwoDigits(i), 1 + i % 3, 1 + i % 4, i % 2 == 0});
      nodes.push_back(OtherNode(n, "CALLER", "C" + TwoDigits(i)));
    }
    for (int n = 1; n <= kNodes; ++n) {
      doors.push_back(
          StartDoor(nodes[Nth(n)], {"2", "60", "20", "/N" + std::to_string(n)}, clock, kScoresOn));
      ASSERT_NE(doors.back(), nullptr);
    }
    for (int n = 1; n <= kNodes; ++n) {
      Door* d = doors[Nth(n)];
      const Game& g = games[Nth(round * kNodes + n)];
      ASSERT_TRUE(e2e::AtMenu(d, kAmongMany)) << "node " << n << Dump(d);
      for (int t = 0; t < g.turns; ++t) {
        ASSERT_TRUE(e2e::Turn(d, std::to_string(g.stake), g.win ? 'u' : 'o', kAmongMany))
            << "node " << n << Dump(d);
      }
      ASSERT_TRUE(Send(d, "q") && WaitText(d, "Are you sure? [Y/n]:")) << Dump(d);
    }
    for (Door* d : doors) ASSERT_TRUE(Send(d, "y"));
    for (int n = 1; n <= kNodes; ++n) {
      EXPECT_EQ(WaitExit(doors[Nth(n)], 60000), 0)
          << "round " << round << " node " << n << Dump(doors[Nth(n)]);
      CloseDoor(doors[Nth(n)]);
    }
    doors.clear();
  }

  long turns = 0, won = 0, lost = 0;
  std::vector<int> wins, losses;
  std::set<std::string> played;
  for (const Game& g : games) {
    turns += g.turns;
    (g.win ? won : lost) += g.Minutes();
    (g.win ? wins : losses).push_back(g.Minutes());
    played.insert(std::to_string(g.Minutes()) + " " + std::to_string(g.turns) + " " + g.name);
  }
  const std::string board = Board();
  const std::string counts = "2026-12-20 50 " + std::to_string(turns) + " 0 " +
                             std::to_string(won) + " " + std::to_string(lost);
  EXPECT_EQ(BoardLines(board, "today "), std::vector<std::string>{"today " + counts}) << board;
  EXPECT_EQ(BoardLines(board, "alltime "), std::vector<std::string>{"alltime " + counts}) << board;
  // The biggest five of each, biggest first; among games as big as each
  // other any may come first, but each entry is a game that was played.
  std::sort(wins.rbegin(), wins.rend());
  std::sort(losses.rbegin(), losses.rend());
  const std::regex entry(
      "(win|lose) (today|alltime) ([0-9]+) ([0-9]+) 2026-12-20 10:17 ([0-9]{2}) (.*)");
  for (const char* kind : {"win today ", "lose today ", "win alltime ", "lose alltime "}) {
    const std::vector<std::string> lines = BoardLines(board, kind);
    const std::vector<int>& want = kind[0] == 'w' ? wins : losses;
    ASSERT_EQ(lines.size(), 5u) << kind << board;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, entry)) << lines[i];
      EXPECT_EQ(std::stoi(m[3]), want[i]) << lines[i];
      EXPECT_TRUE(played.count(m.str(3) + " " + m.str(4) + " " + m.str(6))) << lines[i];
    }
  }
  EXPECT_TRUE(BoardLines(board, "bank").empty()) << "no bank was broken";

  // The forms are the board's, and lotrin-scores prints the same.
  std::string out;
  ASSERT_EQ(Scores({"--json", node.doorDir}, out), 0);
  EXPECT_EQ(out, ReadFile(DoorFile("LTSCORES.JSON")));
  EXPECT_NE(out.find("\"games\": 50,"), std::string::npos) << out;
  ASSERT_EQ(Scores({"--ansi", node.doorDir}, out, true), 0);
  EXPECT_EQ(out, ReadFile(DoorFile("LTSCORES.ANS")));
  ASSERT_EQ(Scores({node.doorDir}, out, true), 0);
  EXPECT_EQ(out, ReadFile(DoorFile("LTSCORES.ASC")));
  EXPECT_NE(out.find("   Games 50   Turns " + std::to_string(turns) + "   Minutes played 0\r\n"),
            std::string::npos)
      << out;
  const std::string python = PythonWithJsonSchema();
  if (!python.empty()) {
    EXPECT_EQ(SchemaVerdict(python, node.root, ReadFile(DoorFile("LTSCORES.JSON"))), "");
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(node.doorDir, ec)) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".tmp") << "left: " << name;
  }
}

// ---------------------------------------------------------------------------
// The forms
// ---------------------------------------------------------------------------

// A board as full as it gets: every list five long with names of 35
// characters, the counters at their nine-digit stop, the biggest minutes a
// list holds, a bank broken by a 35-character name.
std::string FullBoard() {
  const std::string name35(35, 'W');
  std::string t = "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n";
  t += "today 2026-12-20 999999999 999999999 999999999 999999999 999999999\r\n";
  t += "alltime 2026-01-01 999999999 999999999 999999999 999999999 999999999\r\n";
  for (const char* kind : {"win today", "lose today", "win alltime", "lose alltime"}) {
    for (int i = 0; i < 5; ++i) {
      t += std::string(kind) + " 99999 99999 2026-12-20 10:17 9Z " + name35 + "\r\n";
    }
  }
  return t + "bank 99999 99999 2026-12-20 10:17 9Z " + name35 + "\r\n";
}

// A file for the terminal: code page 437 bytes become the glyphs' UTF-8.
std::string ForTerminal(const std::string& cp437) {
  std::string out;
  for (char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) {
      out += ch;
    } else {
      PutUtf8(out, Cp437Glyph(b));
    }
  }
  return out;
}

// A bulletin on an 80 x 25 screen as a BBS types it out: all of it on the
// screen at once (the title still on row 1, the last line on row 22),
// nothing in column 80, and every byte one the form may hold.
void ExpectFitsTheScreen(const std::string& bulletin, bool ansi) {
  VTerm* vt = vterm_new(kRows, kCols);
  vterm_set_utf8(vt, 1);
  VTermScreen* scr = vterm_obtain_screen(vt);
  vterm_screen_reset(scr, 1);
  const std::string bytes = ForTerminal(bulletin);
  VtermInput in;
  FeedVterm(vt, in, bytes.data(), bytes.size());
  auto row = [&](int r) {
    std::string s;
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(scr, VTermPos{r, c}, &cell);
      PutUtf8(s, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    return s;
  };
  EXPECT_EQ(row(0).substr(0, 18), " Lotrin Scoreboard") << "scrolled";
  EXPECT_EQ(row(21).substr(0, 19), " Last bank broken: ");
  for (int r = 0; r < kRows; ++r) {
    VTermScreenCell cell;
    vterm_screen_get_cell(scr, VTermPos{r, kCols - 1}, &cell);
    EXPECT_TRUE(cell.chars[0] == 0 || cell.chars[0] == ' ') << "column 80 of row " << r + 1;
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  EXPECT_EQ(cursor.row, 22) << "the cursor below the last line";
  vterm_free(vt);

  // Byte by byte: the plain form is printable ASCII and CR LF; the ANSI
  // form has ESC only in its own colour, clear and home sequences.
  static const std::regex sgr("\x1b\\[(0(;1)?;3[0-7]m|0m|2J|H)");
  const std::string rest = std::regex_replace(bulletin, sgr, "");
  std::size_t lines = 0, col = 0;
  for (char ch : rest) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\n') {
      ++lines;
      col = 0;
      continue;
    }
    if (ch == '\r') continue;
    EXPECT_TRUE(b >= 0x20 && b != 0x7F && (ansi || b < 0x7F)) << "byte " << static_cast<int>(b);
    // Nor any byte that opens or ends a control sequence or string on a
    // terminal that takes 8-bit controls (CSI, DCS, SOS, ST, OSC, PM, APC).
    EXPECT_FALSE(b == 0x90 || b == 0x98 || (b >= 0x9B && b <= 0x9F))
        << "8-bit control byte " << static_cast<int>(b);
    EXPECT_LT(++col, 80u) << "line " << lines + 1;
  }
  EXPECT_EQ(lines, 22u);
  EXPECT_EQ(bulletin.substr(bulletin.size() - 2), "\r\n");
}

TEST_F(ScoresTest, BothBulletinsFitTheScreen) {
  std::string out;
  // An empty board.
  WriteFile(DoorFile("Lotrin.SCO"), "Lotrin scores 1\r\n");
  ASSERT_EQ(Scores({"--ansi", node.doorDir}, out), 0);
  ExpectFitsTheScreen(out, true);
  ASSERT_EQ(Scores({"--plain", node.doorDir}, out), 0);
  ExpectFitsTheScreen(out, false);
  // The fullest board.
  WriteFile(DoorFile("Lotrin.SCO"), FullBoard());
  ASSERT_EQ(Scores({"--ansi", node.doorDir}, out), 0);
  ExpectFitsTheScreen(out, true);
  EXPECT_NE(out.find("+99999"), std::string::npos);
  ASSERT_EQ(Scores({node.doorDir}, out), 0);
  ExpectFitsTheScreen(out, false);
  EXPECT_NE(out.find("   Games 999999999   Turns 999999999   Minutes played 999999999\r\n"),
            std::string::npos)
      << out;
  // The forms the door writes after a game, on a board full before it.
  Start({"2", "60", "20"}, kScoresOn);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0);
  ExpectFitsTheScreen(ReadFile(DoorFile("LTSCORES.ANS")), true);
  ExpectFitsTheScreen(ReadFile(DoorFile("LTSCORES.ASC")), false);
}

// With LOTRIN_SCORES=SHOW the caller sees the board after the sysop's
// bulletin, in colour, on one screen with the pause below it; a key goes on
// to the game.
TEST_F(ScoresTest, ShownAfterTheSysopsBulletin) {
  WriteFile(DoorFile("Lotrin.SCO"), FullBoard());
  WriteFile(DoorFile("Lotrin.TXT"), "Welcome to the casino\r\n");
  ASSERT_NE(RemoteCaller(LineSetup::kPty, {"2", "60", "20"}, {{"LOTRIN_SCORES", "SHOW"}}), nullptr);
  ASSERT_TRUE(WaitText(door, "Welcome to the casino")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "---- Paused----")) << Dump(door);
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(WaitText(door, "Lotrin Scoreboard")) << Dump(door);
  ASSERT_TRUE(WaitText(door, "---- Paused----")) << Dump(door);
  EXPECT_EQ(Row(door, 1).substr(0, 18), " Lotrin Scoreboard") << Dump(door);
  EXPECT_EQ(Row(door, 2).substr(0, 3), "\u2500") << Dump(door);
  EXPECT_EQ(Row(door, 3), " Today, 12-20-2026" + std::string(62, ' ')) << Dump(door);
  EXPECT_NE(Row(door, 7).find(" 1. WWWWWWWWWWWWWWWWWWWWWWWW +99999 min"), std::string::npos)
      << Dump(door);
  EXPECT_EQ(Row(door, 22).substr(0, 19), " Last bank broken: ") << Dump(door);
  EXPECT_EQ(Row(door, 23).substr(0, 15), "---- Paused----") << Dump(door);
  EXPECT_EQ(CellAt(door, 7, 30).fg, 2) << "a win in green";
  ASSERT_TRUE(Send(door, " "));
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0);
}

// Without the switch the door neither keeps nor shows a board, nor rolls
// one over on a new day.
TEST_F(ScoresTest, OffByDefault) {
  WriteFile(DoorFile("Lotrin.DTE"), kDay19Dec2026);
  WriteFile(DoorFile("Lotrin.SCO"), FullBoard());
  Start({"2", "60", "20"}, {{"LOTRIN_SCORES", "OFF"}});
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0);
  EXPECT_EQ(door->raw.find("Scoreboard"), std::string::npos);
  EXPECT_EQ(Board(), FullBoard());
  for (const char* f : {"LTSCORES.ANS", "LTSCORES.ASC", "LTSCORES.JSON"}) {
    EXPECT_FALSE(Exists(DoorFile(f))) << f;
  }
}

// Each form against the schema: an empty board, a full one, one after the
// door's games with a bank broken.
TEST_F(ScoresTest, JsonValidatesAgainstItsSchema) {
  const std::string python = PythonWithJsonSchema();
  if (python.empty()) GTEST_SKIP() << "python3-jsonschema is not installed";
  std::string out;
  WriteFile(DoorFile("Lotrin.SCO"), "Lotrin scores 1\r\n");
  ASSERT_EQ(Scores({"--json", node.doorDir}, out), 0);
  EXPECT_EQ(SchemaVerdict(python, node.root, out), "") << out;
  EXPECT_NE(out.find("\"updated\": null"), std::string::npos) << out;
  WriteFile(DoorFile("Lotrin.SCO"), FullBoard());
  ASSERT_EQ(Scores({"--json", node.doorDir}, out), 0);
  EXPECT_EQ(SchemaVerdict(python, node.root, out), "") << out;
  // A schema that takes anything would pass the above too.
  std::string broken = out;
  broken.replace(broken.find("\"games\": 999999999"), 18, "\"games\": -1");
  EXPECT_NE(SchemaVerdict(python, node.root, broken), "");

  // Breaking the bank with 3 wins of 10 coins: 60 minutes of 60.
  RemoveNode(node);
  node = MakeNode();
  WriteDrop();
  WriteFile(DoorFile("Lotrin.DTE"), kDay20Dec2026);
  Start({"2", "60", "20"}, kScoresOn);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("10", 'u') && Turn("10", 'u')) << Dump(door);
  ASSERT_TRUE(Send(door, "p") && WaitText(door, "Enter number of coins to wager"));
  ASSERT_TRUE(Send(door, "10\r") && WaitText(door, "Betting on") && Send(door, "u"));
  for (int i = 0; i < 300 && !WaitText(door, "Returning to", 100); ++i) {
    if (Screen(door).find("PAUSED") != std::string::npos) Send(door, " ");
  }
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);
  const std::string json = ReadFile(DoorFile("LTSCORES.JSON"));
  EXPECT_EQ(SchemaVerdict(python, node.root, json), "") << json;
  EXPECT_NE(json.find("\"lastBankBroken\": {\"name\": \"Jane Doe\""), std::string::npos) << json;
  EXPECT_EQ(BoardLines(Board(), "bank "),
            std::vector<std::string>{"bank 60 3 2026-12-20 10:17 01 Jane Doe"})
      << Board();
}

// lotrin-scores on each kind of door directory, in each form: a board is
// printed (a file of no bytes or of the header alone is an empty board, and
// its name is looked up without regard to case, as the door does); every
// way of finding none says which it is, naming the directory or the file,
// prints nothing and ends with its own code.
TEST_F(ScoresTest, LotrinScoresTellsWhyThereIsNoBoard) {
  enum class Dir { kDoors, kMissing, kPlainFile };
  constexpr const char* kDirectory = nullptr;  // a directory in the board's place
  const char* const kDevice = "<device>";      // a link to a device that never ends
  const char* const kHuge = "<huge>";          // a sparse file of 10 GiB
  struct Case {
    const char* what;
    Dir dir;
    const char* name;   // the board's file in the directory, "" for none
    const char* board;  // its bytes ("full": FullBoard()), or kDirectory
    std::vector<std::string> options;
    int status;
    const char* said;     // on standard error after the directory's name
    const char* printed;  // how standard output begins
  };
  const std::vector<Case> cases = {
      {"a board", Dir::kDoors, "Lotrin.SCO", "full", {}, 0, "", " Lotrin Scoreboard"},
      {"a board, as JSON", Dir::kDoors, "Lotrin.SCO", "full", {"--json"}, 0, "", "{\n"},
      {"a board named in capitals", Dir::kDoors, "LOTRIN.SCO", "full", {}, 0, "", " Lotrin"},
      {"a board of no bytes", Dir::kDoors, "Lotrin.SCO", "", {"--plain"}, 0, "", " Lotrin"},
      {"the header alone",
       Dir::kDoors,
       "Lotrin.SCO",
       "Lotrin scores 1\r\n",
       {"--ansi"},
       0,
       "",
       "\x1b[0m"},
      {"no board yet",
       Dir::kDoors,
       "",
       "",
       {},
       3,
       " holds no scoreboard yet (no Lotrin.SCO): the door writes it when it settles a game",
       ""},
      {"no board yet, as JSON", Dir::kDoors, "", "", {"--json"}, 3, " holds no scoreboard yet", ""},
      {"no board yet, in colour",
       Dir::kDoors,
       "",
       "",
       {"--ansi"},
       3,
       " holds no scoreboard yet",
       ""},
      {"no such directory", Dir::kMissing, "", "", {}, 1, ": no such directory", ""},
      {"a file for the directory",
       Dir::kPlainFile,
       "",
       "",
       {"--json"},
       1,
       " is not a directory",
       ""},
      {"a directory for the board",
       Dir::kDoors,
       "Lotrin.SCO",
       kDirectory,
       {},
       1,
       "Lotrin.SCO (a directory)",
       ""},
      {"a file that is no board",
       Dir::kDoors,
       "Lotrin.SCO",
       "Lotrin scoreboard\r\n",
       {},
       1,
       "Lotrin.SCO is not a scoreboard",
       ""},
      // Not read at all: the answer comes at once.
      {"a device for the board",
       Dir::kDoors,
       "Lotrin.SCO",
       kDevice,
       {"--json"},
       1,
       "Lotrin.SCO (not a regular file)",
       ""},
      {"a board far too large",
       Dir::kDoors,
       "Lotrin.SCO",
       kHuge,
       {},
       1,
       "Lotrin.SCO (larger than 1048576 bytes)",
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = node.root + "/case" + std::to_string(++n) + "/";
    if (c.dir == Dir::kDoors) {
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir << ": " << std::strerror(errno);
      WriteFile(dir + "Lotrin.DTE", kDay20Dec2026);
    } else if (c.dir == Dir::kPlainFile) {
      WriteFile(dir.substr(0, dir.size() - 1), "not a directory\r\n");
    }
    if (c.board == kDirectory) {
      ASSERT_EQ(mkdir((dir + c.name).c_str(), 0755), 0) << std::strerror(errno);
    } else if (c.board == kDevice) {
      LinkToZeroDevice(dir + c.name, node.root);
    } else if (c.board == kHuge) {
      WriteSparseFile(dir + c.name, off_t{10} * 1024 * 1024 * 1024);
    } else if (*c.name != '\0') {
      WriteFile(dir + c.name, std::string(c.board) == "full" ? FullBoard() : c.board);
    }
    const std::string errFile = node.root + "/stderr" + std::to_string(n);
    std::vector<std::string> args = c.options;
    args.push_back(dir);
    std::string out;
    EXPECT_EQ(Scores(args, out, false, errFile), c.status);
    const std::string err = ReadFile(errFile);
    if (c.status == 0) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(out.rfind(c.printed, 0), 0u) << out;
    } else {
      EXPECT_EQ(out, "") << "a board printed all the same";
      EXPECT_EQ(err.rfind("lotrin-scores: ", 0), 0u) << err;
      EXPECT_NE(err.find(dir + c.said), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    }
  }
}

// ---------------------------------------------------------------------------
// Hostile names
// ---------------------------------------------------------------------------

// Callers whose drop files give names meant to drive a terminal, break a
// JSON string or a web page, run past the name's room, or be no UTF-8: in
// every form the name is plain text.
TEST_F(ScoresTest, HostileNamesStayNeutralised) {
  struct Hostile {
    std::string first, last;
    std::string json;  // the name as Python reads it from the JSON (ascii())
  };
  const std::vector<Hostile> names = {
      {"\x1b[2J\x1b[31mEVIL", "\x07\x08ONE", "'?[2j?[31mevil ??one'"},
      {"QUOTE\"", "BACK\\SLASH\\", "'Quote\" Back\\\\slash\\\\'"},
      {"</SCRIPT><SCRIPT>ALERT(1)", "&AMP;", "'</script><script>alert(1) &amp;'"},
      {std::string(40, 'L'), "LONG", "'" + std::string(1, 'L') + std::string(34, 'l') + "'"},
      {"\xff\xfe\xc3(", "\x80\x9b[0M", "'\\xa0\\u25a0\\u251c( \\xc7\\xa2[0m'"},
  };
  std::vector<NodeDir> nodes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    nodes.push_back(OtherNode(static_cast<int>(i) + 1, names[i].first, names[i].last));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    doors.push_back(
        StartDoor(nodes[i], {"2", "60", "20", "/N" + std::to_string(i + 1)}, clock, kScoresOn));
    ASSERT_NE(doors.back(), nullptr);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    Door* d = doors[i];
    ASSERT_TRUE(e2e::AtMenu(d, kAmongMany)) << Dump(d);
    ASSERT_TRUE(e2e::Turn(d, std::to_string(i + 1), 'u', kAmongMany)) << Dump(d);
    ASSERT_TRUE(Send(d, "q") && WaitText(d, "Are you sure? [Y/n]:") && Send(d, "y"));
    EXPECT_EQ(WaitExit(d), 0) << Dump(d);
  }

  // The board: one line a record, nothing but printable ASCII in it.
  const std::string board = Board();
  for (char ch : board) {
    const auto b = static_cast<unsigned char>(ch);
    EXPECT_TRUE((b >= 0x20 && b < 0x7F) || ch == '\r' || ch == '\n') << static_cast<int>(b);
  }
  EXPECT_EQ(BoardLines(board, "win today ").size(), 5u) << board;
  EXPECT_NE(board.find(" 01 ?[2j?[31mevil ??one\r\n"), std::string::npos)
      << "control bytes are neutralised before they reach the board: " << board;
  EXPECT_NE(board.find(" 05 %FF%FE%C3( %80%9B[0m\r\n"), std::string::npos) << board;

  // The bulletins: no control byte but their own sequences, on one screen.
  ExpectFitsTheScreen(ReadFile(DoorFile("LTSCORES.ANS")), true);
  ExpectFitsTheScreen(ReadFile(DoorFile("LTSCORES.ASC")), false);
  const std::string plain = ReadFile(DoorFile("LTSCORES.ASC"));
  EXPECT_NE(plain.find(" ?[2j?[31mevil ??one "), std::string::npos) << plain;
  EXPECT_NE(plain.find(" Quote\" Back\\slash\\ "), std::string::npos) << plain;
  EXPECT_NE(plain.find(" ?\?\?( ?\?[0m "), std::string::npos) << plain;
  // In the colour one the letters of code page 437 stay, but not 9Bh, the
  // 8-bit CSI.
  const std::string ansi = ReadFile(DoorFile("LTSCORES.ANS"));
  EXPECT_NE(ansi.find("\xff\xfe\xc3( \x80?[0m "), std::string::npos) << ansi;

  // The JSON: valid, every name the text it was, and nothing a page would
  // take for markup.
  const std::string json = ReadFile(DoorFile("LTSCORES.JSON"));
  EXPECT_EQ(json.find('<'), std::string::npos) << json;
  EXPECT_EQ(json.find('&'), std::string::npos) << json;
  std::multiset<std::string> got;
  std::istringstream in(JsonNames(node.root, json));
  for (std::string line; std::getline(in, line);) got.insert(line);
  std::multiset<std::string> want;
  for (const Hostile& h : names) want.insert(h.json);
  for (const Hostile& h : names) want.insert(h.json);  // today and all time
  EXPECT_EQ(got, want) << json;
  const std::string python = PythonWithJsonSchema();
  if (!python.empty()) {
    EXPECT_EQ(SchemaVerdict(python, node.root, json), "") << json;
  }
}

// A caller whose name has letters of code page 437 in it (81h u umlaut,
// 82h e acute) finds it as written in the colour bulletin, and as the
// letters they are in the JSON; the plain bulletin, ASCII only, has "?".
TEST_F(ScoresTest, CodePageLettersStayInTheColourBulletin) {
  dorinfo.first = "J\x81RGEN";
  dorinfo.last = "JOS\x82";
  WriteDrop();
  Start({"2", "60", "20"}, kScoresOn);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  const std::string ansi = ReadFile(DoorFile("LTSCORES.ANS"));
  ExpectFitsTheScreen(ansi, true);
  EXPECT_NE(ansi.find("J\x81rgen Jos\x82 "), std::string::npos) << ansi;
  const std::string plain = ReadFile(DoorFile("LTSCORES.ASC"));
  EXPECT_NE(plain.find(" J?rgen Jos? "), std::string::npos) << plain;
  EXPECT_EQ(JsonNames(node.root, ReadFile(DoorFile("LTSCORES.JSON"))),
            "'J\\xfcrgen Jos\\xe9'\n'J\\xfcrgen Jos\\xe9'\n");
}

// A board whose names a hand (or another program) wrote with control
// bytes in them: the forms still show none.
TEST_F(ScoresTest, ControlBytesInTheFileAreNotShown) {
  WriteFile(DoorFile("Lotrin.SCO"),
            "Lotrin scores 1\r\ntoday 2026-12-20 1 1 0 2 0\r\nalltime 2026-12-20 1 1 0 2 0\r\n"
            "win today 2 1 2026-12-20 10:17 01 A%1B]0;x%07%00%7F%0D%0A\"Z\r\n"
            "win alltime 2 1 2026-12-20 10:17 01 A%1B]0;x%07%00%7F%0D%0A\"Z\r\n"
            "lose today x 1 2026-12-20 10:17 01 not a number\r\n"
            "win today 2 1 2026-12-20 10:17 \x1b[ a bad node\r\n");
  std::string out;
  ASSERT_EQ(Scores({"--ansi", node.doorDir}, out), 0);
  ExpectFitsTheScreen(out, true);
  EXPECT_NE(out.find("A?]0;x?????\"Z"), std::string::npos) << out;
  EXPECT_EQ(out.find("not a number"), std::string::npos) << "a line not understood is dropped";
  EXPECT_EQ(out.find("bad node"), std::string::npos);
  ASSERT_EQ(Scores({"--json", node.doorDir}, out), 0);
  EXPECT_EQ(JsonNames(node.root, out), "'A?]0;x?????\"Z'\n'A?]0;x?????\"Z'\n") << out;
}

// ---------------------------------------------------------------------------
// A new day
// ---------------------------------------------------------------------------

// The first run of a new day starts today's part afresh with the day's
// other files, before the caller plays; all time's part keeps every game.
// Later runs of the same day add to today's part.
TEST_F(ScoresTest, TodayRollsOverWithTheDaysFiles) {
  WriteFile(DoorFile("Lotrin.DTE"), kDay19Dec2026);
  WriteFile(DoorFile("Lotrin.TRN"), "Jim Bob:3\r\n");
  WriteFile(DoorFile("Lotrin.SCO"),
            "Lotrin scores 1\r\nupdated 2026-12-19 21:00\r\n"
            "today 2026-12-19 2 5 9 12 4\r\nalltime 2026-12-01 7 20 30 40 10\r\n"
            "win today 12 3 2026-12-19 21:00 02 Jim Bob\r\n"
            "lose today 4 2 2026-12-19 20:00 01 Jane Doe\r\n"
            "win alltime 12 3 2026-12-19 21:00 02 Jim Bob\r\n"
            "lose alltime 4 2 2026-12-19 20:00 01 Jane Doe\r\n");
  Start({"2", "60", "20"}, kScoresOn);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_FALSE(Exists(DoorFile("Lotrin.TRN")));
  EXPECT_EQ(Board(),
            "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n"
            "today 2026-12-20 0 0 0 0 0\r\nalltime 2026-12-01 7 20 30 40 10\r\n"
            "win alltime 12 3 2026-12-19 21:00 02 Jim Bob\r\n"
            "lose alltime 4 2 2026-12-19 20:00 01 Jane Doe\r\n");
  ASSERT_TRUE(Turn("5", 'o')) << Dump(door);
  EXPECT_EQ(Quit(), 0);
  const std::string afterOne =
      "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n"
      "today 2026-12-20 1 1 0 0 10\r\nalltime 2026-12-01 8 21 30 40 20\r\n"
      "lose today 10 1 2026-12-20 10:17 01 Jane Doe\r\n"
      "win alltime 12 3 2026-12-19 21:00 02 Jim Bob\r\n"
      "lose alltime 10 1 2026-12-20 10:17 01 Jane Doe\r\n"
      "lose alltime 4 2 2026-12-19 20:00 01 Jane Doe\r\n";
  EXPECT_EQ(Board(), afterOne);
  std::string out;
  ASSERT_EQ(Scores({node.doorDir}, out), 0);
  // Printed on another day (lotrin-scores runs on the real clock), today's
  // part says which day it was.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const bool on20th = local.tm_year == 126 && local.tm_mon == 11 && local.tm_mday == 20;
  EXPECT_NE(out.find(on20th ? " Today, 12-20-2026\r\n" : " The day of 12-20-2026\r\n"),
            std::string::npos)
      << out;

  // The same day again: no reset, the game adds to today's part.
  CloseDoor(door);
  WriteDrop();
  Start({"2", "60", "20"}, kScoresOn);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Board(), afterOne);
  EXPECT_EQ(Quit(), 0);
  EXPECT_EQ(BoardLines(Board(), "today "), std::vector<std::string>{"today 2026-12-20 2 1 0 0 10"});
  EXPECT_EQ(ReadFile(DoorFile("LTSCORES.ASC")).find(" Today, 12-20-2026\r\n"), 81u * 2)
      << ReadFile(DoorFile("LTSCORES.ASC"));
}

// ---------------------------------------------------------------------------
// A board that cannot be written
// ---------------------------------------------------------------------------

// The board or one of its forms cannot be written, or the file is not a
// board: the game is settled all the same (drop files, turns, player log),
// the run ends with the code it would have had, and the sysop gets one
// line naming the file, on the console and in the debug log.
struct Unwritable {
  const char* name;
  const char* file;
  bool directory;  // else the file holds something that is no board
  const char* why;
};
class ScoreBoardNotWritten : public ScoresTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(ScoreBoardNotWritten, CostsTheGameNothing) {
  const Unwritable& c = GetParam();
  const std::string path = DoorFile(c.file);
  const std::string foreign = "my own notes\r\n";
  if (c.directory) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  } else {
    WriteFile(path, foreign);
  }
  ASSERT_NE(RemoteCaller(LineSetup::kSocketPair, {"2", "60", "20"},
                         {{"LOTRIN_SCORES", "ON"}, {"OM_DEBUG", "ON"}}),
            nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
  EXPECT_EQ(ReadFile(DoorFile("LT_01.LOG")),
            "12-20-2026 10:17 Jane Doe:\r\n--1 turns, Won 10 minutes\r\n");
  const std::string line = "Scoreboard not updated: " + path + " (" + c.why + ")";
  const std::string sysop = ReadFile(remote.stderrFile);
  EXPECT_NE(sysop.find(line + "\r\n"), std::string::npos) << line << "\n" << sysop;
  const std::string debug = ReadFile(DoorFile("DEBUG01.OMD"));
  EXPECT_NE(debug.find("   " + line + "\r\n"), std::string::npos) << debug;
  EXPECT_FALSE(Exists(DoorFile("LT_01.ERR")));
  if (!c.directory) {
    EXPECT_EQ(ReadFile(path), foreign);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scores, ScoreBoardNotWritten,
    ::testing::Values(Unwritable{"BoardIsADirectory", "Lotrin.SCO", true, "a directory"},
                      Unwritable{"FormIsADirectory", "LTSCORES.ASC", true, "a directory"},
                      Unwritable{"NotABoard", "Lotrin.SCO", false,
                                 "not a scoreboard; left as it is"}),
    ByName());

// ---------------------------------------------------------------------------
// A kill at every file step of the board's writes
// ---------------------------------------------------------------------------

// The game of killpoints_test.cpp (one turn of 5 coins on "under", 10
// minutes won, then quit), with the board kept, on a new day (the board's
// rollover at start and its update at the end) and on the same day. The
// door is stopped (SIGKILL) at each write, flush and rename of the
// board's files. After each kill: the board is as it was, rolled over, or
// with the game; each form is whole; the drop files are settled whenever
// the game is on the board; and the next run counts its own game once.
struct Day {
  const char* name;
  bool newDay;
};
struct Kind {
  const char* name;
  const char* calls;
};

const std::string kOldBoard =
    "Lotrin scores 1\r\nupdated 2026-12-19 21:00\r\n"
    "today 2026-12-19 1 3 4 0 6\r\nalltime 2026-12-01 5 12 20 30 6\r\n"
    "lose today 6 3 2026-12-19 21:00 02 Jim Bob\r\n"
    "win alltime 30 5 2026-12-02 12:00 03 Amy Lee\r\n"
    "lose alltime 6 3 2026-12-19 21:00 02 Jim Bob\r\n";
const std::string kRolledBoard =
    "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n"
    "today 2026-12-20 0 0 0 0 0\r\nalltime 2026-12-01 5 12 20 30 6\r\n"
    "win alltime 30 5 2026-12-02 12:00 03 Amy Lee\r\n"
    "lose alltime 6 3 2026-12-19 21:00 02 Jim Bob\r\n";
const std::string kGameNewDay =
    "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n"
    "today 2026-12-20 1 1 0 10 0\r\nalltime 2026-12-01 6 13 20 40 6\r\n"
    "win today 10 1 2026-12-20 10:17 01 Jane Doe\r\n"
    "win alltime 30 5 2026-12-02 12:00 03 Amy Lee\r\n"
    "win alltime 10 1 2026-12-20 10:17 01 Jane Doe\r\n"
    "lose alltime 6 3 2026-12-19 21:00 02 Jim Bob\r\n";
// The same day: the board's today is the 20th already.
std::string SameDay(std::string board) {
  for (std::size_t at; (at = board.find("2026-12-19 1 3 4 0 6")) != std::string::npos;)
    board.replace(at, 20, "2026-12-20 1 3 4 0 6");
  return board;
}
const std::string kGameSameDay =
    "Lotrin scores 1\r\nupdated 2026-12-20 10:17\r\n"
    "today 2026-12-20 2 4 4 10 6\r\nalltime 2026-12-01 6 13 20 40 6\r\n"
    "win today 10 1 2026-12-20 10:17 01 Jane Doe\r\n"
    "lose today 6 3 2026-12-19 21:00 02 Jim Bob\r\n"
    "win alltime 30 5 2026-12-02 12:00 03 Amy Lee\r\n"
    "win alltime 10 1 2026-12-20 10:17 01 Jane Doe\r\n"
    "lose alltime 6 3 2026-12-19 21:00 02 Jim Bob\r\n";

// The games all time's part counts.
int GamesOf(const std::string& board) {
  for (const std::string& l : Lines(board)) {
    std::istringstream f(l);
    std::string key, day;
    int games = -1;
    if (f >> key >> day >> games && key == "alltime") return games;
  }
  return -1;
}

class ScoreKillPoints : public DoorTest,
                        public ::testing::WithParamInterface<std::tuple<Day, Kind>> {
 protected:
  bool NewDay() const { return std::get<0>(GetParam()).newDay; }
  const char* Calls() const { return std::get<1>(GetParam()).calls; }
  std::string OldBoard() const { return NewDay() ? kOldBoard : SameDay(kOldBoard); }

  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(ClearNode());
    WriteDrop();
    WriteFile(DoorFile("Lotrin.DTE"), NewDay() ? kDay19Dec2026 : kDay20Dec2026);
    WriteFile(DoorFile("Lotrin.SCO"), OldBoard());
  }

  // The board's files as strace -P takes them, the work files named with
  // the door's process number ($$ of the shell that becomes the door).
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const char* f : {"Lotrin.SCO", "LTSCORES.ANS", "LTSCORES.ASC", "LTSCORES.JSON"}) {
      paths.push_back(node.doorDir + f);
      for (int n = 0; n < 20; ++n) {
        paths.push_back(node.doorDir + "." + f + ".$$." + std::to_string(n) + ".tmp");
      }
    }
    return paths;
  }

  // The game under strace, killed at the k-th traced call when k > 0.
  int Run(int k, const std::string& log, const std::string& lib) {
    ::unlink(log.c_str());
    std::string script = std::string("exec ") + kStrace + " -D -f -y -e trace=" + Calls();
    if (k > 0) {
      script += std::string(" -e inject=") + Calls() + ":signal=SIGKILL:when=" + std::to_string(k);
    }
    for (const std::string& p : Paths()) script += " -P \"" + p + "\"";
    script += " -E LD_PRELOAD=" + lib + " -o " + log + " " + node.doorDir + "lotrin 2 60 20";
    door = StartDoor(node, {"-c", script}, clock, {{"LD_PRELOAD", ""}, {"LOTRIN_SCORES", "ON"}},
                     "/bin/sh");
    if (door == nullptr) return -1;
    return PlayTracedGame(log, false);
  }

  // The number of traced calls in a log (lines that are calls).
  static int CallCount(const std::string& log) {
    int n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::string pid, call;
      f >> pid >> std::ws;
      std::getline(f, call);
      if (!call.empty() && call[0] != '+' && call[0] != '-' && call[0] != '<') ++n;
    }
    return n;
  }

  // A form is there whole or not at all: as many lines as it has, or the
  // JSON's last line.
  void ExpectFormsWhole() {
    for (const char* f : {"LTSCORES.ANS", "LTSCORES.ASC"}) {
      if (!Exists(DoorFile(f))) continue;
      const std::string form = ReadFile(DoorFile(f));
      EXPECT_EQ(std::count(form.begin(), form.end(), '\n'), 22) << f;
      EXPECT_EQ(form.substr(form.size() - 2), "\r\n") << f;
    }
    if (Exists(DoorFile("LTSCORES.JSON"))) {
      const std::string json = ReadFile(DoorFile("LTSCORES.JSON"));
      EXPECT_EQ(json.rfind("{\n  \"format\": \"lotrin-scores\",", 0), 0u) << json;
      EXPECT_EQ(json.substr(json.size() - 3), "\n}\n") << json;
    }
  }
};

TEST_P(ScoreKillPoints, LeaveTheBoardWholeAndCountEachGameOnce) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  const std::string lib = FakeTimeLibrary();
  ASSERT_FALSE(lib.empty()) << "libfaketime is needed";
  const std::string log = node.root + "/strace.log";
  const std::string game = NewDay() ? kGameNewDay : kGameSameDay;

  Prepare();
  ASSERT_EQ(Run(0, log, lib), 0) << ReadFile(log);
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.SCO")), game);
  const int calls = CallCount(ReadFile(log));
  EXPECT_GT(calls, 0) << "no " << Calls() << " on the board's files";
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("killed at " + std::to_string(k));
    Prepare();
    EXPECT_EQ(Run(k, log, lib), 128 + SIGKILL);
    const std::string board = ReadFile(DoorFile("Lotrin.SCO"));
    EXPECT_TRUE(board == OldBoard() || (NewDay() && board == kRolledBoard) || board == game)
        << board;
    if (board == game) {
      EXPECT_EQ(ExitTmLimit(Exitinfo()), 70) << "on the board before the drop files settled";
    }
    ExpectFormsWhole();

    // The next call counts its own game once, on the board as the kill
    // left it.
    const int before = GamesOf(board);
    WriteDrop();
    Start({"2", "60", "20"}, kScoresOn);
    ASSERT_TRUE(AtMenu()) << Dump(door);
    EXPECT_EQ(Quit(), 0) << Dump(door);
    CloseDoor(door);
    door = nullptr;
    EXPECT_EQ(GamesOf(ReadFile(DoorFile("Lotrin.SCO"))), before + 1);
    ExpectFormsWhole();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(node.doorDir, ec)) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name.size() > 4 && name[0] == '.' && name.substr(name.size() - 4) == ".tmp")
          << "left: " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scores, ScoreKillPoints,
    ::testing::Combine(::testing::Values(Day{"NewDay", true}, Day{"SameDay", false}),
                       ::testing::Values(Kind{"Write", "write"},
                                         Kind{"Rename", "rename,renameat,renameat2"},
                                         Kind{"Fsync", "fsync,fdatasync"})),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) + std::get<1>(test.param).name;
    });

}  // namespace
}  // namespace lotrin::e2e

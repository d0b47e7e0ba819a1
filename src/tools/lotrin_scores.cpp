// lotrin-scores: prints a door directory's scoreboard for cron jobs and web
// pages, as the plain bulletin (the default), the ANSI one or JSON.
//
//   lotrin-scores [--json | --ansi | --plain] [DOOR_DIR]
//
// DOOR_DIR is where the door keeps its day files; without it, the
// directory this build's door keeps them in. The board is read as the door
// last replaced it, so no lock is needed. Exit codes: 0 printed, 1 the
// directory is not there or not a directory, or the board cannot be read or
// is no scoreboard, 2 a bad command line, 3 the directory holds no board
// yet (the door has settled no game there with the scoreboard on).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "door/exitcode.h"
#include "game/scorebulletin.h"
#include "game/scorefile.h"
#include "game/scorejson.h"
#include "platform/clock.h"
#include "platform/files.h"

#ifndef LOTRIN_STATE_DIR
#define LOTRIN_STATE_DIR ""
#endif
#ifndef LOTRIN_DOOR_FROM_BINDIR
#define LOTRIN_DOOR_FROM_BINDIR ""
#endif

namespace {

constexpr char kUsage[] =
    "usage: lotrin-scores [--json | --ansi | --plain] [DOOR_DIR]\n"
    "  prints the scoreboard the Lotrin door keeps in DOOR_DIR (Lotrin.SCO):\n"
    "  --plain  the plain-text bulletin, ASCII, 80 x 25 (the default)\n"
    "  --ansi   the ANSI bulletin, code page 437, 80 x 25\n"
    "  --json   JSON, as share/lotrin/lotrin-scores.schema.json describes it\n";

// Where the door of this build keeps its files: its state directory, else
// the door's own directory (beside this program in the build tree, or where
// the install put the door).
std::string DefaultDir() {
  if (std::strlen(LOTRIN_STATE_DIR) > 0) return std::string(LOTRIN_STATE_DIR) + "/";
  const std::string here = lotrin::plat::ExecutableDir();
  if (lotrin::plat::FileExists(here + "lotrin")) return here;
  const std::string door = LOTRIN_DOOR_FROM_BINDIR;
  if (!door.empty() && door[0] == '/') return door + "/";
  return here + door + "/";
}

bool WriteAll(const std::string& s) {
  return std::fwrite(s.data(), 1, s.size(), stdout) == s.size() && std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  enum class Form { kPlain, kAnsi, kJson } form = Form::kPlain;
  std::string dir;
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--json") {
      form = Form::kJson;
    } else if (a == "--ansi") {
      form = Form::kAnsi;
    } else if (a == "--plain") {
      form = Form::kPlain;
    } else if (!a.empty() && a[0] != '-' && !haveDir) {
      dir = std::string(a);
      haveDir = true;
    } else {
      std::fprintf(stderr, "lotrin-scores: %s: not understood\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (!haveDir) dir = DefaultDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';

  // Each way of finding no board has its own line: a directory mistyped, a
  // door that has not kept one there yet, a file of that name that is none.
  const std::string where = dir.empty() ? "./" : dir;
  if (!lotrin::plat::IsDirectory(where)) {
    const std::string_view entry = std::string_view(where).substr(0, where.size() - 1);
    if (lotrin::plat::FileExists(entry)) {
      std::fprintf(stderr, "lotrin-scores: %s is not a directory\n", where.c_str());
    } else {
      std::fprintf(stderr, "lotrin-scores: %s: no such directory\n", where.c_str());
    }
    return 1;
  }
  const std::string name = dir + "Lotrin.SCO";
  if (!lotrin::plat::FileExists(name)) {
    std::fprintf(stderr,
                 "lotrin-scores: %s holds no scoreboard yet (no Lotrin.SCO): the door writes "
                 "it when it settles a game with the scoreboard on (LOTRIN_SCORES=ON or SHOW, "
                 "lotrin-door -s or -S)\n",
                 where.c_str());
    return 3;
  }
  lotrin::ScoreBoard board;
  lotrin::plat::DosFile f;
  std::string text;
  int rc =
      lotrin::plat::FileOpen(f, name, lotrin::plat::Access::kRead, lotrin::plat::Share::kDenyNone);
  if (rc == 0) rc = lotrin::plat::FileReadAllClose(f, text, lotrin::kScoreBoardMaxBytes);
  if (rc != 0) {
    std::fprintf(stderr, "lotrin-scores: cannot read %s\n",
                 lotrin::FileProblem(name, rc, lotrin::kScoreBoardMaxBytes).c_str());
    return 1;
  }
  if (!lotrin::ParseScoreBoard(text, board)) {
    std::fprintf(stderr,
                 "lotrin-scores: %s is not a scoreboard (its first line is not the board's "
                 "header)\n",
                 name.c_str());
    return 1;
  }
  const lotrin::plat::WallTime t = lotrin::plat::Now();
  char today[16];
  std::snprintf(today, sizeof today, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
  const std::string out = form == Form::kJson   ? lotrin::ScoreJson(board)
                          : form == Form::kAnsi ? lotrin::ScoreBulletin(board, today, true)
                                                : lotrin::ScoreBulletin(board, today, false);
  if (!WriteAll(out)) {
    std::perror("lotrin-scores: standard output");
    return 1;
  }
  return 0;
}

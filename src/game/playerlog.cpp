// The per-node player log: two lines a game, the last fifteen games.
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "console/console.h"
#include "console/input.h"
#include "console/output.h"
#include "console/video.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// At two lines a game, a log of 30 lines is cut to its last 28 before the next game is added, so
// it grows back to 30 lines, or fifteen games, and no further.
constexpr std::size_t kKeepLines = 28;
constexpr std::size_t kTrimAt = 30;
constexpr int kShowAttempts = 1000;  // opens of the log to show while another node holds it

void Check(int rc) {
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

}  // namespace

std::string PlayerLogName(const DoorInfoRecord& door) {
  return door.StateDir.str() + "LT_" + door.NodeTag.str() + ".LOG";
}

void AppendPlayerLog(Game& g, int turns, std::string_view outcome) {
  Console& c = g.con;
  const std::string name = PlayerLogName(g.door);
  // A link in the log's place takes neither the trim nor the entry, as a
  // log that will not open; the sysop is told, where that would be silent.
  if (plat::IsLink(name)) {
    StdOutLine(c, "Player log not written: " + FileProblem(name, plat::kDosAccessDenied));
    return;
  }
  if (plat::FileExists(name)) {
    plat::DosFile f;
    if (OpenWithRetry(f, name, OpenFor::kRead) == 0) {
      std::vector<std::string> lines;
      // One that is no file to read (past the bound, a device) is not
      // trimmed: the new entry goes after it.
      const plat::TextResult t =
          plat::ReadLines(std::move(f), 100, kDayFileMaxBytes, [&](const std::string& line) {
            lines.push_back(line);
            return plat::Visit::kNext;
          });
      Check(t.close);
      Check(t.read);
      if (lines.size() >= kTrimAt) {
        std::string content;
        for (std::size_t i = lines.size() - kKeepLines; i < lines.size(); ++i)
          content += lines[i] + "\r\n";
        Check(plat::FileReplace(name, content, plat::Owner::kWriter));
      }
    }
  }
  plat::DosFile f;
  if (OpenWithRetry(f, name, OpenFor::kAppend) != 0) return;
  plat::WallTime t = plat::Now();
  std::string date =
      (std::to_string(t.month) + "-" + std::to_string(t.day) + "-" + std::to_string(t.year) + " ")
          .substr(0, 12);
  std::string time = (std::to_string(t.hour) + ":" + TwoDigits(t.minute) + " ").substr(0, 6);
  std::string entry = date + time + g.state.PlayerName.str() + ":\r\n" + "--" +
                      std::to_string(turns) + " turns," + std::string(outcome.substr(0, 30)) +
                      "\r\n";
  int rc = plat::FileWrite(f, entry.data(), entry.size());
  Check(plat::FileClose(f));
  Check(rc);
}

void ShowPlayerLog(Console& c) {
  ClearBannerArea(c);
  plat::DosFile f;
  // A log that is no file to read (a device, one far too large) shows as
  // one that will not open.
  if (plat::FileOpenRetry(f, PlayerLogName(c.door), plat::Access::kRead, plat::Share::kDenyWrite,
                          kShowAttempts, plat::GiveUp::kUnlessDenied) != 0 ||
      plat::FileReadable(f, kDayFileMaxBytes) != 0) {
    PutText(c, {pc::kLightCyan, pc::kBlack}, At(6, 17) + "The log file is empty!");
    WaitDelay(c, 1000);
    DrawBanner(c);
    return;
  }
  PutText(c, {pc::kYellow, pc::kBlack}, At(5, 16) + " Lotrin Player Log -- Last 15 Players");
  PutText(c, {pc::kWhite, pc::kBlack}, At(6, 16) + " -------------------------------------");
  int k = 2;
  const plat::TextResult t =
      plat::ReadLines(std::move(f), 255, kDayFileMaxBytes, [&](const std::string& line) {
        PutText(c, {pc::kLightRed, pc::kBlack}, At(5 + k, 16) + " ");
        // A log written before names were cleaned may still hold what a
        // caller's name carried: it reaches the next caller only as text.
        PutText(c, {pc::kLightRed, pc::kBlack}, VisibleText(line.substr(0, 39)));
        ++k;
        if (k == 12) {
          k = 0;
          PauseOnPromptLine(c, "     ---PAUSED---      ", {pc::kLightGreen, pc::kBlack});
          ClearBannerArea(c);
        }
        return plat::Visit::kNext;
      });
  Check(t.close);
  Check(t.read);
  GotoRowCol(c, 2, 36);
  PromptKey(c, "     ---PAUSED---      ", {pc::kLightGreen, pc::kBlack});
  ClearPromptLine(c);
  ClearBannerArea(c);
  DrawBanner(c);
  ShowTitleBar(c);
}

}  // namespace lotrin

// The sysop's hot keys, live from the opening checks to the end (except in
// a chat): they run inside whatever key wait the game is in, and that wait
// goes on when they return.
#include <cstdlib>
#include <string>

#include "bbslink/timebank.h"
#include "common/ascii.h"
#include "common/scancodes.h"
#include "console/console.h"
#include "console/fossil.h"
#include "console/video.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/files.h"

namespace lotrin {
namespace {

constexpr std::size_t kChatBuffer = 79;  // characters a chat line holds
constexpr std::size_t kChatWrap = 65;    // a longer line wraps at its last blank

// The hot keys' context: the game the console is playing.
Game& GameOf(void* ctx) {
  return *static_cast<Game*>(ctx);
}

// One character typed into the chat by either side.
void ChatChar(Console& c, std::string& line, char ch, Colour side) {
  line += ch;
  if (line.size() > kChatBuffer) line.resize(kChatBuffer);
  if (line.size() <= kChatWrap) {
    PutText(c, side, std::string(1, ch));
    return;
  }
  // The last word moves to a new line. A line without a blank carries the
  // new character over alone; what was typed before it stays where it is.
  const std::size_t blank = line.rfind(' ');
  std::size_t erase = 0;
  if (blank == std::string::npos) {
    line = std::string(1, ch);
  } else {
    line = line.substr(blank + 1);
    erase = line.size();
  }
  for (std::size_t i = 0; i < erase; ++i) EraseChar(c, ' ');
  NewLine(c);
  PutText(c, side, line);
}

void SysopChat(Console& c, void* game) {
  c.door.SysopKeys = false;
  GotoRowCol(c, 24, 1);
  NewLine(c);
  PutLine(c, {pc::kYellow, pc::kBlack},
          " SYSOP Breaking In For Chat....                                               ");
  NewLine(c);
  std::string line;
  for (;;) {
    const std::uint8_t k = GetKey(c);
    const bool local = c.in.LastKeyLocal;
    c.in.LastKeyLocal = false;
    if (k == ascii::kEsc) {
      if (local) break;
      continue;  // the caller cannot end the chat
    }
    if (k == ascii::kEnter) {
      NewLine(c);
      line.clear();
    } else if (k == ascii::kBackspace || k == ascii::kDelete) {
      if (!line.empty()) {
        EraseChar(c, ' ');
        line.pop_back();
      }
    } else if (k >= ascii::kSpace && k <= ascii::kTilde) {
      ChatChar(c, line, static_cast<char>(k),
               local ? Colour{pc::kLightGreen, pc::kBlack} : Colour{pc::kLightCyan, pc::kBlack});
    }
  }
  StdOutWrite(c, " ");
  NewLine(c);
  PutText(c, {pc::kYellow, pc::kBlack}, "SYSOP leaving Chat... ");
  c.door.SysopKeys = true;
  RedrawGameScreen(GameOf(game));
}

void GiveTwoMinutes(Console& c, void*) {
  AddTime(c, 2);
}

void TakeTwoMinutes(Console& c, void*) {
  MinuteTick(c);
  MinuteTick(c);
}

// The noise comes from the game's own generator, seeded afresh: the dice
// go on from where it leaves it.
void LineNoise(Console& c, void* game) {
  Game& g = GameOf(game);
  g.seed = SeedFromClock();
  const int n = Random(g.seed, 200);
  if (n < 25) return;
  for (int i = 0; i < n - 24; ++i) {
    const char ch = static_cast<char>(Random(g.seed, 220) + 1);
    PutText(c, {pc::kLightGrey, pc::kBlack}, std::string(1, ch));
    if (LocalRow(c) > 24) ScrollAboveStatus(c);
  }
}

void HangUp(Console& c, void*) {
  LocalLine(c, {pc::kYellow, pc::kBlack}, " Hanging Up on User!! ");
  DropDtr(c);
  // The BBS's hang-up request is not made through a link in its place.
  const std::string request = HangupFileFor(std::getenv("SBBSNODE"));
  if (!c.door.LocalMode && !request.empty() && plat::IsLink(request)) {
    StdOutLine(c, "Hang-up request not made: " + FileProblem(request, plat::kDosAccessDenied));
  }
}

void DosShell(Console& c, void* game) {
  if (!c.screen.attached && !SpyShellWanted(c)) return;  // no sysop's terminal to lend
  NewLine(c);
  NewLine(c);
  PutLine(c, {pc::kWhite, pc::kBlack}, "Please wait... SysOp Jumping to DOS ");
  LocalClearScreen(c, 0x07);
  StdOutLine(c, "Type \"EXIT\" to return to Lotrin...");
  LocalRunShell(c);
  NewLine(c);
  PutLine(c, {pc::kWhite, pc::kBlack}, " Thank you for Waiting... ");
  RedrawGameScreen(GameOf(game));
}

void QuitNow(Console&, void*) {
  Halt(ExitCode::kNormal);
}

struct HotKey {
  std::uint8_t scan;
  HotKeyProc run;
};

constexpr HotKey kHotKeys[] = {
    {scancode::kAltC, SysopChat},      {scancode::kUp, GiveTwoMinutes},
    {scancode::kDown, TakeTwoMinutes}, {scancode::kAltG, LineNoise},
    {scancode::kAltH, HangUp},         {scancode::kAltJ, DosShell},
    {scancode::kAltT, QuitNow},
};

}  // namespace

void InstallHotKeys(Console& c) {
  c.door.SysopKeys = true;
  c.in.HotKeys = {};
  for (const HotKey& k : kHotKeys) c.in.HotKeys[k.scan] = k.run;
}

}  // namespace lotrin

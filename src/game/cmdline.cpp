// The sysop's command line: C M T [/B[path]] [/Wn] [/Nn].
#include <string>
#include <vector>

#include "common/text.h"
#include "console/console.h"
#include "console/video.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

// The first square is made a string so that + joins text; a char added to a literal would be
// pointer arithmetic.
std::string Boxed(const std::string& text) {
  return std::string(1, kSquare) + " " + text + " " + kSquare;
}

void Say(Console& c, const std::string& text) {
  StdOutLine(c, Boxed(text));
}

// The ranges and the wager default of 10 are repeated by hand here: they must match the checks in
// ReadCommandLine and the defaults in GameStateRecord.
constexpr const char* kUsage[] = {
    "",
    "Usage: Lotrin C M T [/B] [/Wn] [/Nn]",
    "",
    "Where: C is a number from 1 to 10 which determines the value of",
    "         each coin in minutes.",
    "       M is a number from 1 to 1000 which determines the maximum",
    "         number of minutes allowed to be won per day.",
    "       T is a number from 1 to 1000 which determines the maximum",
    "         number of turns allowed per day.",
    "      /B is an optional parameter which, when used, will activate",
    "         time banking support. It may contain the path to the banking ",
    "         door like this:  \"/Bc:\\bbs\\rats\"  or no path like this:  \"/B\"",
    "         Note that with the path that there is NO SPACES between the ",
    "         /B and the path.  With no path, the banking time file will be",
    "         created in the current directory.",
    "     /Wn is an optional parameter which, when used, specifies the",
    "         maximum number of coins ('n') that can be wagered on any",
    "         given turn. 'n' can be a value from 1 to 999.  If not",
    "         specified, the default value of 10 will be used.",
    "     /Nn is an optional parameter which, when used, specifies the",
    "         node number this door is running on. The default is 1. ",
    "         This is used primarily for Log File Names, and Status Bar",
    "",
};

// Ends with the normal exit code, so the code alone does not tell a bad command line from an
// ordinary end.
[[noreturn]] void Abort(Console& c, const std::string& message) {
  Say(c, message);
  Say(c, "Program aborted!");
  for (const char* line : kUsage) StdOutLine(c, line);
  Halt(ExitCode::kNormal);
}

// The parse comes first, so the bounds, both inclusive, are tested only on a number that was read.
// A number outside them has still been stored in `out`.
bool InRange(const std::string& text, int lo, int hi, std::int16_t& out) {
  return ParseInt16(text, out) && out >= lo && out <= hi;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // Parses into a local and copies it only when legal, so a refused setting keeps its 0. Each
  // range starts at 1, which leaves 0 free to mean "not given" in ParseCommandLine.
  auto number = [&cl](const std::string& text, int lo, int hi, std::int16_t& out,
                      const std::string& illegal) {
    std::int16_t v = 0;
    if (!InRange(text, lo, hi, v)) {
      cl.illegal = illegal;
      return false;
    }
    out = v;
    return true;
  };
  if (args.size() < 3) {
    cl.illegal = "Invalid command line parameters";
    return cl;
  }
  const std::string c = args[0].substr(0, 80);
  if (!number(c, 1, 10, cl.coinMinutes, "Illegal Coin Value parameter " + c)) return cl;
  cl.said.push_back("Coin Value: " + c + " minutes");
  const std::string m = args[1].substr(0, 80);
  if (!number(m, 1, 1000, cl.maxWinMinutes, "Illegal Max Winable Minutes Value " + m)) return cl;
  cl.said.push_back("Max Winable Minutes: " + m + " minutes");
  const std::string t = args[2].substr(0, 80);
  if (!number(t, 1, 1000, cl.maxTurns, "Illegal Max Number of Turns parameter " + t)) return cl;
  cl.said.push_back("Max Number of Turns: " + t + " turns");

  // Options may come in any order after the three numbers; when one is repeated, the later value
  // replaces the earlier and both are echoed.
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& p = args[i];
    const std::string head = UpperCase(p.substr(0, 2));
    if (head == "/B") {
      std::string path = p.size() > 2 ? p.substr(2, 80) : std::string();
      // A bare "/B" becomes ".\", the current directory, while "/Bc:\bbs\rats" becomes
      // "C:\BBS\RATS\". The path is never empty here, which back() on the next line needs.
      path = path.empty() ? ".\\" : UpperCase(path);
      if (path.back() != '\\') path += '\\';
      cl.bankPath = path;
      cl.timeBank = true;
      cl.said.push_back("Time banking support will be used");
    } else if (head == "/W") {
      const std::string digits = p.size() > 2 ? p.substr(2, 3) : std::string();
      if (!number(digits, 1, 999, cl.maxWager, "Illegal Max Wager paramater " + p)) return cl;
      cl.said.push_back("Max Wager: " + digits + " Coins");
    } else if (head == "/N") {
      std::string tag = p.size() > 2 ? p.substr(2, 2) : std::string();
      // The tag names the node's files: it cannot hold a directory.
      if (tag.find_first_of("/\\") != std::string::npos) {
        cl.illegal = "Illegal Node parameter " + p;
        return cl;
      }
      // One character is padded to two, so "/N3" gives "03" and "/N12" stays "12". A bare "/N"
      // leaves the tag empty but still counts as given.
      if (tag.size() == 1) tag = "0" + tag;
      cl.nodeTag = tag;
      cl.node = true;
    } else {
      cl.illegal = "Unknown parameter: " + p;
      return cl;
    }
  }
  // Reached only when every parameter was legal: an early return leaves this line out of the echo.
  if (!cl.timeBank) cl.said.push_back("Time banking support will NOT be used");
  return cl;
}

// Needs g.state to hold its defaults already, since settings that were not given are left alone;
// filling the state afterwards would undo what is set here.
void ParseCommandLine(Game& g, const std::vector<std::string>& args) {
  Console& c = g.con;
  const CommandLine cl = ReadCommandLine(args);
  for (const std::string& line : cl.said) Say(c, line);
  // What was read before an illegal parameter holds, as each parameter is
  // taken in turn.
  if (cl.coinMinutes != 0) g.state.CoinMinutes = cl.coinMinutes;
  if (cl.maxWinMinutes != 0) g.state.MaxWinMinutes = cl.maxWinMinutes;
  if (cl.maxTurns != 0) g.state.MaxTurns = cl.maxTurns;
  // Without /W this is 0 and the default wager limit of 10 stands.
  if (cl.maxWager != 0) g.state.MaxWager = cl.maxWager;
  if (cl.timeBank) {
    g.state.BankPath = cl.bankPath;
    g.state.TimeBankOn = true;
  }
  if (cl.node) {
    g.door.NodeTag = cl.nodeTag;
    g.door.MultiNode = true;
  }
  // Comes after the echo, so the sysop sees the accepted parameters above the refused one. Abort
  // does not return, so the delay below follows only a legal command line.
  if (!cl.illegal.empty()) Abort(c, cl.illegal);
  ConsoleDelay(c, 1000);
}

}  // namespace lotrin

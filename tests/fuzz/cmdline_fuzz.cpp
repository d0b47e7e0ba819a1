// libFuzzer target: the command line. Input: the parameters, separated by
// NUL bytes. Either the first illegal one is named, or every setting is
// within its range, and a node tag names files beside the door, never a
// directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door_rig.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  using fuzz::Require;
  std::vector<std::string> args;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  while (!in.empty()) args.emplace_back(fuzz::Piece(in, '\0'));
  const CommandLine cl = ReadCommandLine(args);
  if (!cl.illegal.empty()) return 0;
  Require(args.size() >= 3);
  Require(cl.coinMinutes >= 1 && cl.coinMinutes <= 10);
  Require(cl.maxWinMinutes >= 1 && cl.maxWinMinutes <= 1000);
  Require(cl.maxTurns >= 1 && cl.maxTurns <= 1000);
  Require(cl.maxWager == 0 || (cl.maxWager >= 1 && cl.maxWager <= 999));
  Require(!cl.timeBank || (!cl.bankPath.empty() && cl.bankPath.back() == '\\'));
  Require(cl.nodeTag.size() <= 2);
  Require(cl.nodeTag.find_first_of("/\\") == std::string::npos);
  return 0;
}

// The BBS's system directory and the caller's node in USERON.BBS, for a
// multi-node RemoteAccess or QuickBBS system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lotrin {

struct Console;
struct BbsExitInfo;

// The system directory that RA or QUICK names (ending in a separator), or
// ".\" when no BBS type is known or the variable is unset; in that last
// case the multi-node functions are switched off for the run (the form
// in `bbs` becomes unknown), with a
// warning on the sysop's console when multi-node was asked for.
std::string GetSysDir(Console& c, BbsExitInfo& bbs);

struct UseronRecord {
  std::string name;
  bool read = false;
};
// Record k - 1 of USERON.BBS (node k, 1-255).
UseronRecord ReadUseron(Console& c, BbsExitInfo& bbs, int node);
// How many records USERON.BBS holds, counted from node 1.
int NodeCount(Console& c, BbsExitInfo& bbs);
// The caller's node: 1 without a BBS type or multi-node, else the first node
// whose name is the caller's (letter case aside), -1 when none is.
std::int16_t FindNode(Console& c, BbsExitInfo& bbs);

}  // namespace lotrin

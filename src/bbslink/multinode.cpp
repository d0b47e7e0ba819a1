#include "bbslink/multinode.h"

#include "bbslink/doorinfo.h"
#include "bbslink/kit.h"
#include "bbslink/text.h"

namespace lotrin {

// No BBS type is known to this door yet, so there is no system directory to
// look in and every caller is on node 1 of a single-node system.
std::string GetSysDir() {
  DebugLine("Function : GetSysDir");
  std::string dir = CheckDir(".\\").substr(0, 45);
  DebugLine(dir);
  return dir;
}

std::int16_t FindNode() {
  return 1;
}

}  // namespace lotrin

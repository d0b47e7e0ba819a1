// The run's result for a BBS that takes it back itself: Synchronet reads no
// time from the drop files, so its module around the door (lotrin-time.js)
// leaves a ticket for the run, the wrapper hands the ticket's nonce over in
// LOTRIN_TICKET, and the settled result goes to LOTRIN.RES beside the drop
// files, naming the node and the nonce, for that module to apply once.
#include <cstdlib>
#include <string>

#include "common/text.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "platform/files.h"

namespace lotrin {

// The run's nonce: hex digits only, at most 64 of them; empty when there is
// no ticket or it is not one.
std::string RunTicket() {
  const char* v = std::getenv("LOTRIN_TICKET");
  if (v == nullptr) return "";
  std::string t(v);
  if (t.empty() || t.size() > 64) return "";
  for (char ch : t) {
    const bool hex =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex) return "";
  }
  return t;
}

std::string BbsResultFile(const DoorInfoRecord& door) {
  return std::string(door.ExitPath.str()) + "LOTRIN.RES";
}

int PrepareBbsResult(DoorInfoRecord& door, plat::PendingReplace& r, long minutes) {
  const std::string ticket = RunTicket();
  if (ticket.empty()) return 0;
  const std::string text = "node " + std::string(door.NodeNumber.str()) + "\nnonce " + ticket +
                           "\nminutes " + std::to_string(minutes) + "\n";
  return plat::FileReplaceBegin(r, BbsResultFile(door), text, plat::Owner::kWriter);
}

}  // namespace lotrin
